/*
 * Wraps fixed-function GL textures: uploading yields a name the caller owns, drawing binds it
 * around one quad, deleting frees it. The quad call changes no binding, so a run of discs can
 * repeat it under one texture.
 */
#include "ofGLTexture.h"

#include <GL/gl.h>

unsigned int ofUploadTexture(int width, int height, ofTexelLayout layout, const unsigned char* texels) {
    GLenum format = GL_RGBA;
    switch (layout) {
    case ofTexelLayout::Alpha: format = GL_ALPHA; break;
    case ofTexelLayout::Grey: format = GL_LUMINANCE; break;
    case ofTexelLayout::Rgb: format = GL_RGB; break;
    case ofTexelLayout::Rgba: format = GL_RGBA; break;
    }
    // Must precede the bind: a run still flagged as on would make later discs skip binding their
    // own texture.
    ofEndCircleRunState();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Under GL's default alignment of 4, a 5-pixel RGB row of 15 bytes would be read as 16,
    // skewing the rows below.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, texels);
    // GL's default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void ofDeleteTexture(unsigned int texture) {
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

void ofDrawTexturedQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glEnd();
}

void ofDrawTexture(unsigned int texture, float x0, float y0, float x1, float y1, bool blendingChangesNothing, float s0,
                   float t0, float s1, float t1) {
    // Also records that blending was on, so it is never enabled for a caller who had it off.
    bool withoutBlending = blendingChangesNothing && glIsEnabled(GL_BLEND);
    if (withoutBlending) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    ofDrawTexturedQuad(x0, y0, x1, y1, s0, t0, s1, t1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (withoutBlending) glEnable(GL_BLEND);
}

int ofQueryMaxTextureSize() {
    // Stays 0 if the query fails, which ofImageSizeOnLoad takes as no limit.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}
