// The speaker: a square wave on SDL's sound device, which is open only
// while tones sound and a little after.
#include "platform/sdl/backend.h"

namespace quorl {

namespace {
// Milliseconds the paused device stays open after nosound, so that tones close together share one
// opening.
constexpr uint64_t AUDIOLINGERMS = 2000;
}  // namespace

// Runs on SDL's audio thread, which is why hz is atomic. len is in bytes: 1024 of them are 512
// samples.
void SdlPlatform::Audio::fill(void* userdata, Uint8* stream, int len) {
    Audio& a = *static_cast<Audio*>(userdata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int n = len / static_cast<int>(sizeof(int16_t));
    squarewave(out, n, a.hz.load(std::memory_order_relaxed), a.rate, a.phase);
}

void SdlPlatform::openaudio() {
    audio_ = std::make_unique<Audio>();
    // No device yet: it opens with the first tone.
    withquietstderr([this] { audio_->usable = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
}

bool SdlPlatform::openaudiodevice() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Audio::fill;
    want.userdata = audio_.get();
    audio_->phase = 0;
    withquietstderr(
        [&] { audio_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (!audio_->device) {
        audio_->usable = false;  // tones stay silent; no retry for each one
        return false;
    }
    // The device may run at another rate than the one asked for, and fill needs the real one. SDL
    // opens devices paused, so no callback runs before sound() starts it.
    audio_->rate = have.freq > 0 ? have.freq : 48000;
    return true;
}

void SdlPlatform::closeidleaudio(uint64_t nowms) {
    if (!audio_ || !audio_->device || !audio_->closeatms || nowms < audio_->closeatms) return;
    SDL_CloseAudioDevice(audio_->device);
    audio_->device = 0;
    audio_->closeatms = 0;
}

// The device closes before audio_ is freed, because the callback holds a pointer to it.
void SdlPlatform::closeaudio() {
    if (audio_ && audio_->device) SDL_CloseAudioDevice(audio_->device);
    audio_.reset();
}

void SdlPlatform::sound(int hz) {
    catchup();
    if (!audio_ || !audio_->usable) return;
    if (!audio_->device && !openaudiodevice()) return;
    // Cancels a close that an earlier nosound set, or the device could close in the middle of this
    // tone.
    audio_->closeatms = 0;
    audio_->hz.store(hz, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 0);
}

void SdlPlatform::nosound() {
    catchup();
    if (!audio_ || !audio_->device) return;
    audio_->hz.store(0, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 1);
    // Only the first nosound after a tone sets the deadline; repeated calls do not push it back.
    if (!audio_->closeatms) audio_->closeatms = SDL_GetTicks64() + AUDIOLINGERMS;
}

}  // namespace quorl
