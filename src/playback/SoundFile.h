#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "playback/Renderer.h"

struct sf_private_tag;  // libsndfile's open file, SNDFILE

namespace lyrane {

enum class SoundFileFormat {
    Wav,   // RIFF WAVE, 16-bit PCM
    Flac,  // FLAC, 16-bit
    Ogg,   // Ogg Vorbis
};

// A rendering written into an open file as it comes, through libsndfile. The file is
// the caller's: it stays open after close(), which only finishes what libsndfile writes
// (the sizes in a WAV header, the last FLAC frame).
class SoundFileSink : public SampleSink {
public:
    SoundFileSink(int fd, SoundFileFormat format);
    ~SoundFileSink() override;
    SoundFileSink(const SoundFileSink&) = delete;
    SoundFileSink& operator=(const SoundFileSink&) = delete;

    bool start(int sampleRate) override;
    bool write(std::span<const std::int16_t> samples) override;
    // Finishes the file; the reason when that or an earlier step failed.
    std::expected<void, std::string> close();

private:
    void fail(std::string reason);

    int m_fd;
    SoundFileFormat m_format;
    ::sf_private_tag* m_file = nullptr;
    std::string m_failure;
};

}  // namespace lyrane
