/*
 * Finds how far a ray from the camera travels before it meets a capsule, an ellipsoid or a box,
 * and gives axis-aligned bounds for the first two. The constructors work out the terms of each
 * quadratic that depend on the solid alone; hit() and the eight-wide routines here both read those
 * terms. distances() gives whole groups of eight rays to the wide routine where AVX2 is present
 * and the rest to hit(), so a change to one must be made in the other, operation for operation.
 * Boxes are cut by slabs and need no preparation.
 */
#include "Geometry.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace scene {

// The radius must not be zero, as hit() scales its normals by the inverse. The camera is the
// origin, so the vector from a to it is simply -a.
PreparedCapsule::PreparedCapsule(const Solid& s)
    : a_(s.a), ba_(s.b - s.a), oa_(s.a * -1.0f), invRadius_(1.0f / s.radius) {
    const float r2 = s.radius * s.radius;
    baba_ = dot(ba_, ba_);
    baoa_ = dot(ba_, oa_);
    // The cylinder's quadratic is multiplied through by baba_, so nothing is divided by the
    // segment's length. When a equals b all its terms are 0, and hit() passes on to the end
    // spheres.
    qc_ = baba_ * dot(oa_, oa_) - baoa_ * baoa_ - r2 * baba_;
    // Constant terms of the end spheres' quadratics, whose leading term is 1 only for unit rays. A
    // sphere of radius 100 centred 2000 straight ahead gives 3990000; then h is 4000000 - 3990000
    // = 10000 and the distance 2000 - 100 = 1900.
    capA_ = dot(s.a, s.a) - r2;
    capB_ = dot(s.b, s.b) - r2;
}

PreparedEllipsoid::PreparedEllipsoid(const Solid& s)
    : cos_(std::cos(s.yaw)), sin_(std::sin(s.yaw)), inv_{1 / s.radii.x, 1 / s.radii.y, 1 / s.radii.z} {
    // toLocal() reads cos_, sin_ and inv_, so this must follow their initialisation. In the scaled
    // space the ellipsoid is a unit sphere, hence the 1 taken off below.
    o_ = toLocal(s.a * -1.0f);
    qc_ = dot(o_, o_) - 1;
}

#if defined(__x86_64__) || defined(__i386__)
namespace {
bool hasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
}  // namespace

// hit() eight rays at a time: the same operations in the same order, so the same values.
__attribute__((target("avx2"))) static int capsuleDistances8(const float* a, const float* ba, const float* oa,
                                                             float baba, float baoa, float qc, float capA, float capB,
                                                             const float* x, const float* y, const float* z, int count,
                                                             float* t) {
    const __m256 bax = _mm256_set1_ps(ba[0]), bay = _mm256_set1_ps(ba[1]), baz = _mm256_set1_ps(ba[2]);
    const __m256 oax = _mm256_set1_ps(oa[0]), oay = _mm256_set1_ps(oa[1]), oaz = _mm256_set1_ps(oa[2]);
    const __m256 ax = _mm256_set1_ps(a[0]), ay = _mm256_set1_ps(a[1]), az = _mm256_set1_ps(a[2]);
    // The far cap's centre, a + (b - a), as hit() adds it.
    const __m256 bx = _mm256_set1_ps(a[0] + ba[0]), by = _mm256_set1_ps(a[1] + ba[1]),
                 bz = _mm256_set1_ps(a[2] + ba[2]);
    const __m256 vbaba = _mm256_set1_ps(baba), vbaoa = _mm256_set1_ps(baoa), vqc = _mm256_set1_ps(qc);
    const __m256 vcapA = _mm256_set1_ps(capA), vcapB = _mm256_set1_ps(capB);
    const __m256 zero = _mm256_setzero_ps(), miss = _mm256_set1_ps(-1.0f), flat = _mm256_set1_ps(1e-6f);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    int k = 0;
    // Whole groups only: for 19 rays this returns 16 and the caller does the last three. The loads
    // and stores are unaligned, so the arrays need no special alignment.
    for (; k + 8 <= count; k += 8) {
        const __m256 dx = _mm256_loadu_ps(x + k), dy = _mm256_loadu_ps(y + k), dz = _mm256_loadu_ps(z + k);
        const __m256 bard =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(bax, dx), _mm256_mul_ps(bay, dy)), _mm256_mul_ps(baz, dz));
        const __m256 rdoa =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, oax), _mm256_mul_ps(dy, oay)), _mm256_mul_ps(dz, oaz));
        const __m256 qa = _mm256_sub_ps(vbaba, _mm256_mul_ps(bard, bard));
        const __m256 qb = _mm256_sub_ps(_mm256_mul_ps(vbaba, rdoa), _mm256_mul_ps(vbaoa, bard));
        const __m256 h = _mm256_sub_ps(_mm256_mul_ps(qb, qb), _mm256_mul_ps(qa, vqc));
        const __m256 reached = _mm256_cmp_ps(h, zero, _CMP_GE_OQ);
        // Stops early only if all eight rays miss the infinite cylinder. Otherwise the missing
        // lanes are carried along, with NaN from the square root, until the last blend sets them
        // to -1.
        if (_mm256_movemask_ps(reached) == 0) {
            _mm256_storeu_ps(t + k, miss);
            continue;
        }
        // The cylinder.
        const __m256 tc = _mm256_div_ps(_mm256_sub_ps(_mm256_xor_ps(qb, sign), _mm256_sqrt_ps(h)), qa);
        // Position along the segment scaled by its squared length: for a segment of 300, baba is
        // 90000 and 45000 is the middle.
        const __m256 along = _mm256_add_ps(vbaoa, _mm256_mul_ps(tc, bard));
        const __m256 onCylinder = _mm256_and_ps(
            _mm256_cmp_ps(qa, flat, _CMP_GT_OQ),
            _mm256_and_ps(_mm256_cmp_ps(along, zero, _CMP_GT_OQ), _mm256_cmp_ps(along, vbaba, _CMP_LT_OQ)));
        // The end spheres: the nearer positive hit, the first one on a tie.
        const __m256 b1 =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, ax), _mm256_mul_ps(dy, ay)), _mm256_mul_ps(dz, az));
        const __m256 h1 = _mm256_sub_ps(_mm256_mul_ps(b1, b1), vcapA);
        const __m256 t1 = _mm256_sub_ps(b1, _mm256_sqrt_ps(h1));
        // Ordered comparisons are false for NaN, so a negative h1 cannot let its square root
        // through.
        const __m256 ok1 = _mm256_and_ps(_mm256_cmp_ps(h1, zero, _CMP_GT_OQ), _mm256_cmp_ps(t1, zero, _CMP_GT_OQ));
        __m256 best = _mm256_blendv_ps(miss, t1, ok1);
        const __m256 b2 =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, bx), _mm256_mul_ps(dy, by)), _mm256_mul_ps(dz, bz));
        const __m256 h2 = _mm256_sub_ps(_mm256_mul_ps(b2, b2), vcapB);
        const __m256 t2 = _mm256_sub_ps(b2, _mm256_sqrt_ps(h2));
        const __m256 ok2 =
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(h2, zero, _CMP_GT_OQ), _mm256_cmp_ps(t2, zero, _CMP_GT_OQ)),
                          _mm256_or_ps(_mm256_cmp_ps(best, zero, _CMP_LT_OQ), _mm256_cmp_ps(t2, best, _CMP_LT_OQ)));
        best = _mm256_blendv_ps(best, t2, ok2);
        // A cylinder hit replaces any sphere hit, as the early return in hit() does.
        const __m256 result = _mm256_blendv_ps(best, tc, onCylinder);
        _mm256_storeu_ps(t + k, _mm256_blendv_ps(miss, result, reached));
    }
    return k;
}

__attribute__((target("avx2"))) static int ellipsoidDistances8(float c, float s, const float* inv, const float* o,
                                                               float qc, const float* x, const float* y, const float* z,
                                                               int count, float* t) {
    const __m256 vc = _mm256_set1_ps(c), vs = _mm256_set1_ps(s);
    const __m256 ix = _mm256_set1_ps(inv[0]), iy = _mm256_set1_ps(inv[1]), iz = _mm256_set1_ps(inv[2]);
    const __m256 ox = _mm256_set1_ps(o[0]), oy = _mm256_set1_ps(o[1]), oz = _mm256_set1_ps(o[2]);
    const __m256 vqc = _mm256_set1_ps(qc), zero = _mm256_setzero_ps(), miss = _mm256_set1_ps(-1.0f);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 vx = _mm256_loadu_ps(x + k), vy = _mm256_loadu_ps(y + k), vz = _mm256_loadu_ps(z + k);
        const __m256 dx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(vc, vx), _mm256_mul_ps(vs, vz)), ix);
        const __m256 dy = _mm256_mul_ps(vy, iy);
        const __m256 dz = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(vs, vx), _mm256_mul_ps(vc, vz)), iz);
        // Scaling leaves the direction no longer of unit length, so qa stays in the formula. The
        // mapping is linear, so tt is still the distance along the original ray.
        const __m256 qa =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
        const __m256 qb =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ox, dx), _mm256_mul_ps(oy, dy)), _mm256_mul_ps(oz, dz));
        const __m256 h = _mm256_sub_ps(_mm256_mul_ps(qb, qb), _mm256_mul_ps(qa, vqc));
        const __m256 reached = _mm256_cmp_ps(h, zero, _CMP_GE_OQ);
        const __m256 tt = _mm256_div_ps(_mm256_sub_ps(_mm256_xor_ps(qb, sign), _mm256_sqrt_ps(h)), qa);
        const __m256 ok = _mm256_and_ps(reached, _mm256_cmp_ps(tt, zero, _CMP_GT_OQ));
        _mm256_storeu_ps(t + k, _mm256_blendv_ps(miss, tt, ok));
    }
    return k;
}
#endif

void PreparedCapsule::distances(const float* x, const float* y, const float* z, int count, float* t) const {
    int k = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2()) {
        const float a[] = {a_.x, a_.y, a_.z}, ba[] = {ba_.x, ba_.y, ba_.z}, oa[] = {oa_.x, oa_.y, oa_.z};
        k = capsuleDistances8(a, ba, oa, baba_, baoa_, qc_, capA_, capB_, x, y, z, count, t);
    }
#endif
    // Takes up where the wide routine stopped, or does every ray if it did not run.
    for (; k < count; ++k) {
        Vec3 normal;
        t[k] = hit({x[k], y[k], z[k]}, normal);
    }
}

void PreparedEllipsoid::distances(const float* x, const float* y, const float* z, int count, float* t) const {
    int k = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2()) {
        const float inv[] = {inv_.x, inv_.y, inv_.z}, o[] = {o_.x, o_.y, o_.z};
        k = ellipsoidDistances8(cos_, sin_, inv, o, qc_, x, y, z, count, t);
    }
#endif
    for (; k < count; ++k) {
        Vec3 normal;
        t[k] = hit({x[k], y[k], z[k]}, normal);
    }
}

// Prepares the solid anew on each call; for many rays against one solid, keep a prepared object
// instead.
float intersect(const Solid& s, Vec3 dir, Vec3& normal) {
    return s.kind == Solid::Capsule ? PreparedCapsule(s).hit(dir, normal) : PreparedEllipsoid(s).hit(dir, normal);
}

namespace {
// Rotates about the vertical axis; passing -s undoes it. With c = 0 and s = 1, (0, 0, 1) becomes
// (1, 0, 0).
Vec3 turn(Vec3 v, float c, float s) { return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z}; }
}  // namespace

float intersect(const Box& box, Vec3 dir, Vec3& normal) {
    // A turned box: the ray goes into the box's own frame, the normal comes back out.
    Vec3 origin;
    float c = 1, s = 0;
    if (box.yaw != 0) {
        c = std::cos(box.yaw);
        s = std::sin(box.yaw);
        dir = turn(dir, c, -s);
        // The camera turns back about the pivot, while a direction has no position and needs only
        // the rotation.
        origin = turn(box.pivot * -1.0f, c, -s) + box.pivot;
    }
    float tNear = -1e30f, tFar = 1e30f;
    int axisNear = 0;
    const float d[3] = {dir.x, dir.y, dir.z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float lo[3] = {box.lo.x, box.lo.y, box.lo.z};
    const float hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either runs between them, which sets no limit, or
        // misses. This also avoids dividing by zero.
        if (std::fabs(d[i]) < 1e-9f) {
            if (lo[i] > o[i] || hi[i] < o[i]) return -1;
            continue;
        }
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        // The ray is inside the box once it has entered all the slabs, so the latest entry counts
        // and its axis names the face hit. On a tie the earlier axis stays.
        if (t0 > tNear) {
            tNear = t0;
            axisNear = i;
        }
        tFar = std::min(tFar, t1);
    }
    // Misses if it leaves one slab before entering another, or if the entry is not in front of the
    // camera, as when the camera is inside the box. The normal is left untouched.
    if (tNear > tFar || tNear <= 0) return -1;
    float n[3] = {0, 0, 0};
    // The face entered looks against the ray: going towards +z, it is the lo.z face with normal
    // (0, 0, -1).
    n[axisNear] = d[axisNear] > 0 ? -1.0f : 1.0f;
    normal = turn(Vec3{n[0], n[1], n[2]}, c, s);
    return tNear;
}

void bounds(const Solid& s, Vec3& lo, Vec3& hi) {
    if (s.kind == Solid::Capsule) {
        const float r = s.radius;
        lo = {std::min(s.a.x, s.b.x) - r, std::min(s.a.y, s.b.y) - r, std::min(s.a.z, s.b.z) - r};
        hi = {std::max(s.a.x, s.b.x) + r, std::max(s.a.y, s.b.y) + r, std::max(s.a.z, s.b.z) + r};
    } else {
        // The larger horizontal semi-axis covers any yaw without trigonometry: 200 by 100 gives
        // 200 both ways, sometimes too wide but never too narrow.
        const float horizontal = std::max(s.radii.x, s.radii.z);
        lo = {s.a.x - horizontal, s.a.y - s.radii.y, s.a.z - horizontal};
        hi = {s.a.x + horizontal, s.a.y + s.radii.y, s.a.z + horizontal};
    }
}

}  // namespace scene
