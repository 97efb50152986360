/*
 * Encodes 16-bit stereo samples into a descriptor the caller supplies, through libsndfile. start()
 * opens the encoder, write() feeds it and close() finishes it, in that order. A step that fails in
 * libsndfile returns false and leaves its reason in m_failure, which close() hands back.
 */
#include "playback/SoundFile.h"

#include <cerrno>
#include <cstring>

#include <sndfile.h>

namespace lyrane {

namespace {

int FormatCode(SoundFileFormat format) {
    switch (format) {
        case SoundFileFormat::Wav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case SoundFileFormat::Flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case SoundFileFormat::Ogg:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

}  // namespace

SoundFileSink::SoundFileSink(int fd, SoundFileFormat format) : m_fd(fd), m_format(format) {}

SoundFileSink::~SoundFileSink() {
    // Reached with an open handle only when close() was not called; a failure here goes
    // unreported.
    if (m_file != nullptr) sf_close(m_file);
}

void SoundFileSink::fail(std::string reason) {
    // The first reason stays: an sf_close that fails after a failed write does not replace it.
    if (m_failure.empty()) m_failure = std::move(reason);
}

bool SoundFileSink::start(int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = FormatCode(m_format);
    // The descriptor stays the caller's (close_desc 0): it commits or discards the file.
    m_file = sf_open_fd(m_fd, SFM_WRITE, &info, 0);
    if (m_file == nullptr) {
        fail(sf_strerror(nullptr));
        return false;
    }
    return true;
}

bool SoundFileSink::write(std::span<const std::int16_t> samples) {
    if (m_file == nullptr) return false;
    // libsndfile counts frames, one left and one right sample each: 128 samples are 64 frames.
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    // Cleared so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    if (sf_writef_short(m_file, samples.data(), frames) != frames) {
        // libsndfile's own text says "system error"; the system's reason says more.
        fail(errno != 0 ? std::strerror(errno) : sf_strerror(m_file));
        return false;
    }
    return true;
}

std::expected<void, std::string> SoundFileSink::close() {
    if (m_file != nullptr) {
        errno = 0;
        if (sf_close(m_file) != 0)
            fail(errno != 0 ? std::strerror(errno) : "the file could not be finished");
        // sf_close frees the handle, so neither the destructor nor a second close() may pass it
        // again.
        m_file = nullptr;
    }
    if (!m_failure.empty()) return std::unexpected(m_failure);
    return {};
}

}  // namespace lyrane
