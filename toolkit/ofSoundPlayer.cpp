#include "ofSoundPlayer.h"

// Placeholder until the OpenAL player lands.
ofSoundPlayer::ofSoundPlayer() = default;
ofSoundPlayer::~ofSoundPlayer() = default;
bool ofSoundPlayer::loadSound(const std::string&, bool) { return false; }
void ofSoundPlayer::unloadSound() {}
void ofSoundPlayer::play() {}
void ofSoundPlayer::stop() {}
void ofSoundPlayer::setVolume(float v) { volume = v; }
void ofSoundPlayer::setPan(float p) { pan = p; }
void ofSoundPlayer::setSpeed(float s) { speed = s; }
void ofSoundPlayer::setMultiPlay(bool m) { bMultiPlay = m; }
void ofSoundPlayer::setLoop(bool l) { bLoop = l; }
bool ofSoundPlayer::getIsPlaying() const { return false; }
void ofSoundShutdown() {}
