/*
 * Holds a vector of three floats with component-wise arithmetic, and a plain upright rectangle.
 * Code that works in the plane leaves z at its default 0, which sums and differences of such
 * points keep at 0, so one type serves both 2D and 3D.
 */
#pragma once
// Plain value types shared by every layer: positions, velocities and areas.

struct ofPoint {
    float x = 0, y = 0, z = 0;

    ofPoint() = default;
    ofPoint(float px, float py, float pz = 0) : x(px), y(py), z(pz) {}

    void set(float px, float py, float pz = 0) {
        x = px;
        y = py;
        z = pz;
    }

    ofPoint operator+(const ofPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    ofPoint operator-(const ofPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    ofPoint operator*(float f) const { return {x * f, y * f, z * f}; }
    // There is no check on f: dividing by 0 gives infinities or NaN, not an error.
    ofPoint operator/(float f) const { return {x / f, y / f, z / f}; }
    ofPoint& operator+=(const ofPoint& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    ofPoint& operator-=(const ofPoint& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    ofPoint& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    // Compares exactly, so two results that differ only by rounding are unequal.
    bool operator==(const ofPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct ofRectangle {
    float x = 0, y = 0, width = 0, height = 0;

    ofRectangle() = default;
    ofRectangle(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
};
