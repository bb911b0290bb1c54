#pragma once
// The one audio system shared by every sound player: the default OpenAL device, its context
// and a fixed set of voices (sources). Opened by the first sound load, closed by
// ofSoundShutdown. Main thread only; OpenAL mixes on its own thread.
//
// Supports: mono 16-bit sounds at any sample rate, per-voice gain, pan, pitch and looping.
// Limits: 32 voices in all; when every voice is busy a new play takes the oldest one.
// Without a device every call is a silent no-op after one warning line.

#include <cstddef>
#include <cstdint>

namespace ofAudioDevice {

constexpr int kVoiceCount = 32;

// Opens the audio system unless it is open or has failed before; true when a device runs.
// A failed open prints one warning and leaves the process silent for good.
bool open();

// Stops every voice, releases every sound and closes the device. Handles given out before
// become stale; a later open starts a new session.
void close();

// Identifies the current open session (0 when closed), so handles from a closed session are
// never passed to the context that replaced it.
unsigned session();

// Copies `count` mono samples at `sampleRate` frames per second into a new sound.
// Returns its handle, or 0 when there is no device or OpenAL refuses the data.
unsigned createSound(const int16_t* samples, size_t count, int sampleRate);

// Stops every voice playing the sound, then releases it. Stale handles are ignored.
void deleteSound(unsigned sound, unsigned soundSession);

struct VoiceSettings {
    float gain;   // linear, 1 = unchanged
    float pan;    // -1 left, 0 centre, 1 right
    float pitch;  // factor on pitch and playback rate together
    bool loop;
};

// A voice started by startVoice: its index and the serial of that start, so a voice that
// has since been taken by another play no longer answers to the old handle.
struct Voice {
    int index = -1;
    uint64_t serial = 0;
};

// Starts the sound on a free voice (or the oldest one when all are busy).
// Returns a voice with index -1 when nothing could start.
Voice startVoice(unsigned sound, unsigned soundSession, const VoiceSettings& settings);

// True while that voice still plays the start it was given for.
bool isSounding(Voice voice);

// Each acts only while the voice is sounding.
void setGain(Voice voice, float gain);
void setPan(Voice voice, float pan);
void setPitch(Voice voice, float pitch);
void setLoop(Voice voice, bool loop);
void stop(Voice voice);

}  // namespace ofAudioDevice
