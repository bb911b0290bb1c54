#include "ofAudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ofLog.h"

namespace ofAudioDevice {
namespace {

struct System {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint sources[kVoiceCount] = {};
    uint64_t serials[kVoiceCount] = {};  // serial of the start each voice plays, 0 for none
    std::vector<ALuint> sounds;          // every live buffer, released on close
};

// Held by pointer so that no destructor of ours runs at process exit: players destroyed
// after ofSoundShutdown only ever see a null system.
System* running = nullptr;
bool openFailed = false;
unsigned currentSession = 0;
unsigned sessionCount = 0;
uint64_t serialCount = 0;  // never reset, so old voice handles stay stale across sessions

// With no sound card the ALSA library and OpenAL print a screen of errors while the device is
// probed; our own warning says all there is to say. Standard error is muted for the open call
// only (another thread's line to it in that moment is lost too), unless someone set
// ALSOFT_LOGLEVEL to see OpenAL's own account.
class QuietProbe {
public:
    QuietProbe() {
        if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) return;
        int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devNull < 0) return;
        savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (savedStderr >= 0) dup2(devNull, STDERR_FILENO);
        ::close(devNull);
    }
    ~QuietProbe() {
        if (savedStderr < 0) return;
        dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
    }
    QuietProbe(const QuietProbe&) = delete;
    QuietProbe& operator=(const QuietProbe&) = delete;

private:
    int savedStderr = -1;
};

ALCdevice* openDefaultDevice() {
    QuietProbe quiet;
    return alcOpenDevice(nullptr);
}

bool makeVoices(System& system) {
    alGetError();
    alGenSources(kVoiceCount, system.sources);
    if (alGetError() != AL_NO_ERROR) return false;
    for (ALuint source : system.sources) {
        // Pan by direction only: the listener sits at the origin, voices on the unit circle.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    alDistanceModel(AL_NONE);
    return true;
}

bool isValid(Voice voice) {
    return running != nullptr && voice.index >= 0 && voice.index < kVoiceCount && voice.serial != 0 &&
           running->serials[voice.index] == voice.serial;
}

ALint stateOf(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

bool isBusy(int index) {
    ALint state = stateOf(running->sources[index]);
    return state == AL_PLAYING || state == AL_PAUSED;
}

int pickVoice() {
    int oldest = 0;
    for (int i = 0; i < kVoiceCount; ++i) {
        if (!isBusy(i)) return i;
        if (running->serials[i] < running->serials[oldest]) oldest = i;
    }
    return oldest;
}

void applyPan(ALuint source, float pan) {
    // A point on the front half of the unit circle: -1 hard left, 0 ahead, 1 hard right.
    float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    alSource3f(source, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
}

void applyGain(ALuint source, float gain) {
    alSourcef(source, AL_GAIN, std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f);
}

// OpenAL refuses negative or undefined pitches and keeps the voice's previous one.
void applyPitch(ALuint source, float pitch) { alSourcef(source, AL_PITCH, pitch); }

void detach(int index) {
    ALuint source = running->sources[index];
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    running->serials[index] = 0;
}

}  // namespace

bool open() {
    if (running != nullptr) return true;
    if (openFailed) return false;

    ALCdevice* device = openDefaultDevice();
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    auto system = new System;
    system->device = device;
    system->context = context;
    if (context == nullptr || !alcMakeContextCurrent(context) || !makeVoices(*system)) {
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        delete system;
        openFailed = true;
        ofLog(OF_LOG_WARNING, "ofSoundPlayer: no sound device, running silently");
        return false;
    }
    running = system;
    currentSession = ++sessionCount;
    return true;
}

void close() {
    if (running == nullptr) return;
    for (int i = 0; i < kVoiceCount; ++i) detach(i);
    alDeleteSources(kVoiceCount, running->sources);
    if (!running->sounds.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(running->sounds.size()), running->sounds.data());
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(running->context);
    alcCloseDevice(running->device);
    delete running;
    running = nullptr;
    currentSession = 0;
}

unsigned session() { return currentSession; }

unsigned createSound(const int16_t* samples, size_t count, int sampleRate) {
    if (running == nullptr || sampleRate <= 0) return 0;
    if (count > static_cast<size_t>(INT_MAX) / sizeof(int16_t)) return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(count * sizeof(int16_t)), sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    running->sounds.push_back(buffer);
    return buffer;
}

void deleteSound(unsigned sound, unsigned soundSession) {
    if (running == nullptr || sound == 0 || soundSession != currentSession) return;
    auto& sounds = running->sounds;
    auto found = std::find(sounds.begin(), sounds.end(), sound);
    if (found == sounds.end()) return;
    // OpenAL keeps a buffer that a source still holds, so free its voices first.
    for (int i = 0; i < kVoiceCount; ++i) {
        ALint attached = 0;
        alGetSourcei(running->sources[i], AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == sound) detach(i);
    }
    alDeleteBuffers(1, &sound);
    sounds.erase(found);
}

Voice startVoice(unsigned sound, unsigned soundSession, const VoiceSettings& settings) {
    if (running == nullptr || sound == 0 || soundSession != currentSession) return {};
    int index = pickVoice();
    detach(index);
    ALuint source = running->sources[index];
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sound));
    if (alGetError() != AL_NO_ERROR) return {};
    applyGain(source, settings.gain);
    applyPan(source, settings.pan);
    alSourcef(source, AL_PITCH, 1.0f);
    applyPitch(source, settings.pitch);
    alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    running->serials[index] = ++serialCount;
    alGetError();
    return Voice{index, running->serials[index]};
}

bool isSounding(Voice voice) { return isValid(voice) && stateOf(running->sources[voice.index]) == AL_PLAYING; }

void setGain(Voice voice, float gain) {
    if (isSounding(voice)) applyGain(running->sources[voice.index], gain);
}

void setPan(Voice voice, float pan) {
    if (isSounding(voice)) applyPan(running->sources[voice.index], pan);
}

void setPitch(Voice voice, float pitch) {
    if (!isSounding(voice)) return;
    applyPitch(running->sources[voice.index], pitch);
    alGetError();
}

void setLoop(Voice voice, bool loop) {
    if (isSounding(voice)) alSourcei(running->sources[voice.index], AL_LOOPING, loop);
}

void stop(Voice voice) {
    if (isValid(voice)) alSourceStop(running->sources[voice.index]);
}

}  // namespace ofAudioDevice
