#pragma once
// A float RGBA picture with the few drawing operations the media generator needs, and
// writers for the netpbm formats that ImageMagick turns into PNG or JPEG.

#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float f) { return {a.r * f, a.g * f, a.b * f}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    Rgb get(int x, int y) const;
    float alpha(int x, int y) const { return a[index(x, y)]; }
    void set(int x, int y, Rgb c, float alpha = 1);
    // Paints `c` over the pixel with opacity `coverage` (0..1).
    void blend(int x, int y, Rgb c, float coverage);
    // Adds light: glows, stars, aurora.
    void add(int x, int y, Rgb c);
    // Adds a round gaussian glow of the given peak colour and radius (sigma, pixels).
    void glow(float cx, float cy, float sigma, Rgb peak);

    // 8-bit output with a little noise against banding in smooth gradients.
    bool writePpm(const std::string& path, unsigned seed) const;
    bool writePam(const std::string& path) const;   // RGBA, straight alpha

private:
    int index(int x, int y) const { return y * w + x; }
    int w, h;
    std::vector<Rgb> c;
    std::vector<float> a;
};
