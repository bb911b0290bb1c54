#pragma once
// Short sounds decoded whole into memory and played on a shared set of 32 voices.
// Without a sound device everything is silent: one line says so and nothing fails.

#include <cstdint>
#include <string>

class ofSoundPlayer {
public:
    ofSoundPlayer();
    virtual ~ofSoundPlayer();
    ofSoundPlayer(const ofSoundPlayer&) = delete;
    ofSoundPlayer& operator=(const ofSoundPlayer&) = delete;

    // Decodes the whole file (any format libsndfile reads; channels mixed down to mono so that
    // pan works). `stream` is ignored: sounds are always held in memory. True when the file was
    // read; without a sound device that still holds, and plays are silent.
    bool loadSound(const std::string& fileName, bool stream = false);
    void unloadSound();
    void play();  // on a free voice, or the oldest when all 32 are busy
    void stop();  // the voice of the last play

    void setVolume(float volume);       // linear gain
    void setPan(float pan);             // -1 left, 0 centre, 1 right
    void setSpeed(float speed);         // pitch and duration together; 2 = octave up, half as long
    void setMultiPlay(bool multiPlay);  // a new play leaves earlier voices sounding
    void setLoop(bool loop);

    bool getIsPlaying() const;
    float getSpeed() const { return speed; }
    float getPan() const { return pan; }
    float getVolume() const { return volume; }

    bool bLoadedOk = false;
    bool isStreaming = false;
    bool bMultiPlay = false;
    bool bLoop = false;
    bool bPaused = false;
    float pan = 0.5f;
    float volume = 1.0f;
    float internalFreq = 44100.0f;
    float speed = 1.0f;

private:
    unsigned int buffer = 0;         // the decoded sound
    int lastVoice = -1;              // voice started by the last play
    unsigned int bufferSession = 0;  // audio session the sound belongs to
    uint64_t lastVoiceSerial = 0;    // which start of lastVoice is ours
    float sampleRate = 44100.0f;     // of the decoded sound, frames per second
};

// Stops every voice and closes the audio device; the exit path calls it first.
void ofSoundShutdown();
