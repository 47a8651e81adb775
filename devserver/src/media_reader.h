#pragma once

#include "util.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

struct AVFormatContext;

namespace devserver {

/// The file is not something the service can listen to.
class NotAudioError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// An uploaded media file opened with FFmpeg: its probe data and its first audio stream.
class MediaReader
{
public:
    /// Throws NotAudioError when the file cannot be read as media or holds no audio stream.
    explicit MediaReader(const std::filesystem::path &path);
    ~MediaReader();
    MediaReader(const MediaReader &) = delete;
    MediaReader &operator=(const MediaReader &) = delete;

    /// The note's metadata record for this file, `storedName` as its file name.
    Json metadata(const std::string &storedName) const;

    /// Length in seconds, 0 when the container does not say.
    double duration() const;

    /// Decodes the audio stream to 16 kHz mono signed 16-bit samples, handed over in blocks.
    /// Throws NotAudioError when the stream cannot be decoded.
    void decodeMono16k(const std::function<void(const std::int16_t *samples, std::size_t count)> &sink);

    static constexpr int recognitionRate = 16000;

private:
    AVFormatContext *format_ = nullptr;
    int audioStream_ = -1;
    std::uintmax_t fileSize_ = 0;
};

} // namespace devserver
