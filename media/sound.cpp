#include "media/sound.h"

TSound::~TSound() = default;

void TSound::Update(float) {}

bool TSound::Load(const std::string& path) {
    SetName(path);
    return true;
}

TSoundChannel::TSoundChannel(TSound* sound) : TSafePointer<TSound*>(sound) {
    if (sound == nullptr) return;
    name_ = sound->GetName();
    sound->AddChannel(this);
}

TSoundChannel::~TSoundChannel() {
    if (TSound* sound = Get()) sound->RemoveChannel(this);
    Reset();
}
