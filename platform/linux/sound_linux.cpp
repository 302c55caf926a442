#include "platform/linux/sound_linux.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cmath>
#include <vector>

#ifdef KORVEL_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {
constexpr long TIMER_HZ = 1193180;  // the PC timer's input clock
constexpr unsigned SAMPLE_RATE = 44100;
constexpr short AMPLITUDE = 6000;

#ifdef KORVEL_HAVE_ALSA
// The library's own messages would land in the middle of the screen.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif
}  // namespace

struct LinuxSpeaker::Alsa {
#ifdef KORVEL_HAVE_ALSA
    snd_pcm_t* pcm = nullptr;
    ~Alsa() {
        if (pcm) snd_pcm_close(pcm);
    }
#endif
};

LinuxSpeaker::LinuxSpeaker(int consoleFd) : consoleFd_(consoleFd) {}

LinuxSpeaker::~LinuxSpeaker() {
    if (console_) ioctl(consoleFd_, KDMKTONE, 0);
}

void LinuxSpeaker::probe() {
    if (probed_) return;
    probed_ = true;
    // A virtual console answers KDGKBTYPE; stopping the tone (0) tells
    // whether it lets this program use the tone generator.
    char type = 0;
    if (consoleFd_ >= 0 && ioctl(consoleFd_, KDGKBTYPE, &type) == 0 && ioctl(consoleFd_, KDMKTONE, 0) == 0) {
        console_ = true;
        return;
    }
#ifdef KORVEL_HAVE_ALSA
    snd_lib_error_set_handler(quietAlsa);
    auto alsa = std::make_unique<Alsa>();
    if (snd_pcm_open(&alsa->pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        alsa->pcm = nullptr;
        return;
    }
    snd_pcm_nonblock(alsa->pcm, 0);
    if (snd_pcm_set_params(alsa->pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SAMPLE_RATE, 1, 80000) < 0)
        return;
    alsa_ = std::move(alsa);
#endif
}

bool LinuxSpeaker::audible() {
    probe();
    return console_ || alsa_ != nullptr;
}

bool LinuxSpeaker::play(int frequencyHz, double seconds) {
    if (frequencyHz <= 0 || seconds <= 0 || !audible()) return false;
    if (console_) {
        long millis = std::max(1L, std::lround(seconds * 1000));
        return ioctl(consoleFd_, KDMKTONE, (millis << 16) | (TIMER_HZ / frequencyHz)) == 0;
    }
    return playAlsa(frequencyHz, seconds);
}

bool LinuxSpeaker::playAlsa([[maybe_unused]] int frequencyHz, [[maybe_unused]] double seconds) {
#ifdef KORVEL_HAVE_ALSA
    snd_pcm_t* pcm = alsa_->pcm;
    auto frames = static_cast<size_t>(seconds * SAMPLE_RATE);
    std::vector<short> wave(frames);
    double halfPeriod = SAMPLE_RATE / (2.0 * frequencyHz);
    for (size_t i = 0; i < frames; ++i) wave[i] = (static_cast<long>(i / halfPeriod) % 2) ? -AMPLITUDE : AMPLITUDE;
    // The stream runs dry between tones; that is silence, and it is
    // started again for the next one.
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, wave.data(), frames);
    if (written < 0) {
        snd_pcm_recover(pcm, static_cast<int>(written), 1);
        written = snd_pcm_writei(pcm, wave.data(), frames);
    }
    if (written < 0) return false;
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
    return true;
#else
    return false;
#endif
}
