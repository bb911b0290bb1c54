#include "ofSoundPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "ofAudioDevice.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Whole file as 16-bit mono: channels are averaged so that every sound can be panned.
// False when libsndfile cannot open or read it, or it is too long for one OpenAL buffer.
bool decodeMono(const std::string& path, std::vector<int16_t>& samples, int& sampleRate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    bool ok = info.channels > 0 && info.samplerate > 0;
    const sf_count_t chunkFrames = 4096;
    const size_t maxSamples = INT_MAX / sizeof(int16_t);
    std::vector<float> chunk(ok ? static_cast<size_t>(chunkFrames * info.channels) : 0);
    sf_count_t got = 0;
    while (ok && (got = sf_readf_float(file, chunk.data(), chunkFrames)) > 0) {
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const float* first = &chunk[static_cast<size_t>(frame * info.channels)];
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += first[c];
            float mono = std::clamp(sum / static_cast<float>(info.channels), -1.0f, 1.0f);
            samples.push_back(static_cast<int16_t>(std::lrint(mono * 32767.0f)));
        }
        ok = samples.size() <= maxSamples;
    }
    ok = ok && sf_error(file) == SF_ERR_NO_ERROR;
    sf_close(file);
    sampleRate = info.samplerate;
    return ok;
}

}  // namespace

ofSoundPlayer::ofSoundPlayer() = default;

ofSoundPlayer::~ofSoundPlayer() { unloadSound(); }

bool ofSoundPlayer::loadSound(const std::string& fileName, bool /*stream*/) {
    std::string path = ofToDataPath(fileName);
    bMultiPlay = false;
    bool deviceRunning = ofAudioDevice::open();
    unloadSound();

    // Without a device the file is still decoded, so a broken file reports itself the same
    // way and "loaded" keeps meaning "the file was read"; the player just has nothing to play.
    std::vector<int16_t> samples;
    int rate = 0;
    bool ok = decodeMono(path, samples, rate);
    if (ok && deviceRunning) {
        buffer = ofAudioDevice::createSound(samples.data(), samples.size(), rate);
        bufferSession = ofAudioDevice::session();
        ok = buffer != 0;
    }
    if (!ok) {
        ofLog(OF_LOG_ERROR, "ofSoundPlayer: Could not load sound file %s", path.c_str());
        return false;
    }
    bLoadedOk = true;
    isStreaming = false;  // always held whole in memory
    sampleRate = static_cast<float>(rate);
    return true;
}

void ofSoundPlayer::unloadSound() {
    ofAudioDevice::deleteSound(buffer, bufferSession);
    buffer = 0;
    bufferSession = 0;
    lastVoice = -1;
    lastVoiceSerial = 0;
    bLoadedOk = false;
}

void ofSoundPlayer::play() {
    if (!bLoadedOk) return;
    if (!bMultiPlay) stop();
    ofAudioDevice::Voice voice = ofAudioDevice::startVoice(buffer, bufferSession, {volume, pan, speed, bLoop});
    if (voice.index < 0) return;
    lastVoice = voice.index;
    lastVoiceSerial = voice.serial;
    internalFreq = sampleRate;
    bPaused = false;
}

void ofSoundPlayer::stop() { ofAudioDevice::stop({lastVoice, lastVoiceSerial}); }

void ofSoundPlayer::setVolume(float newVolume) {
    volume = newVolume;
    ofAudioDevice::setGain({lastVoice, lastVoiceSerial}, volume);
}

void ofSoundPlayer::setPan(float newPan) {
    pan = newPan;
    ofAudioDevice::setPan({lastVoice, lastVoiceSerial}, pan);
}

void ofSoundPlayer::setSpeed(float newSpeed) {
    // The last voice, if it still sounds, changes pitch at once; earlier voices keep theirs.
    if (bLoadedOk) ofAudioDevice::setPitch({lastVoice, lastVoiceSerial}, newSpeed);
    speed = newSpeed;
}

void ofSoundPlayer::setMultiPlay(bool multiPlay) { bMultiPlay = multiPlay; }

void ofSoundPlayer::setLoop(bool loop) {
    bLoop = loop;
    ofAudioDevice::setLoop({lastVoice, lastVoiceSerial}, bLoop);
}

bool ofSoundPlayer::getIsPlaying() const { return ofAudioDevice::isSounding({lastVoice, lastVoiceSerial}); }

void ofSoundShutdown() { ofAudioDevice::close(); }
