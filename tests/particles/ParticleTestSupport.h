#pragma once
// Small instrumented subclasses and helpers shared by the particle tests.

#include "BaseParticle.h"
#include "BaseParticleForce.h"
#include "BaseParticleSpring.h"
#include "ofUtils.h"

#include <string>
#include <vector>

// A shared record of which virtual operations ran, in order.
struct EventLog {
    std::vector<std::string> events;
    void add(const std::string& event) { events.push_back(event); }
};

class TrackingParticle : public BaseParticle {
public:
    explicit TrackingParticle(EventLog* log = nullptr, std::string name = "p", int* deaths = nullptr)
        : log(log), name(std::move(name)), deaths(deaths) {}
    ~TrackingParticle() override {
        if (deaths) ++*deaths;
        record("deleted");
    }

    void update() override {
        ++updates;
        record("update");
        if (dieInUpdate) alive = false;
    }
    void draw() override {
        ++draws;
        record("draw");
    }
    void onCollide(BaseParticle* other) override {
        collidedWith.push_back(other);
        record("onCollide");
    }
    void kill() override {
        ++kills;
        record("kill");
        BaseParticle::kill();
    }

    int updates = 0;
    int draws = 0;
    int kills = 0;
    bool dieInUpdate = false;
    std::vector<BaseParticle*> collidedWith;

private:
    void record(const std::string& what) {
        if (log) log->add(name + "." + what);
    }
    EventLog* log;
    std::string name;
    int* deaths;
};

class TrackingForce : public BaseParticleForce {
public:
    explicit TrackingForce(EventLog* log, int* deaths = nullptr) : log(log), deaths(deaths) {}
    ~TrackingForce() override {
        if (deaths) ++*deaths;
    }
    void update() override { log->add("force.update"); }
    ofPoint getForce(BaseParticle* particle) override {
        log->add("force.getForce");
        return BaseParticleForce::getForce(particle);
    }

private:
    EventLog* log;
    int* deaths;
};

class TrackingSpring : public BaseParticleSpring {
public:
    explicit TrackingSpring(EventLog* log = nullptr, std::string name = "s", int* deaths = nullptr)
        : log(log), name(std::move(name)), deaths(deaths) {}
    ~TrackingSpring() override {
        if (deaths) ++*deaths;
        if (log) log->add(name + ".deleted");
    }
    void draw() override {
        ++draws;
        if (log) log->add(name + ".draw");
    }
    int draws = 0;

private:
    EventLog* log;
    std::string name;
    int* deaths;
};

// Runs `attempt(now)` with the millisecond clock standing still and returns its result: the
// clock is read before and after, and the attempt is repeated until it did not tick in between
// (an attempt takes microseconds). Each attempt must build its own state afresh.
template <typename Attempt>
auto withStillClock(Attempt attempt) {
    for (int tries = 1;; ++tries) {
        int before = ofGetElapsedTimeMillis();
        auto result = attempt(before);
        if (ofGetElapsedTimeMillis() == before || tries == 10000) return result;
    }
}
