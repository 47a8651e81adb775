#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace voxaly {

/// Encodes 16-bit PCM into AAC-LC in an MPEG-4 audio file (.m4a). The file is written in
/// fragments of about one second, each complete on disk, so a recording cut short by a crash
/// stays readable up to its last fragment. Presentation times count samples, so whatever is
/// not written (a pause) leaves no gap. Not thread-safe: one thread uses an instance.
class AacFileWriter
{
public:
    struct Format
    {
        int sampleRate = 48000;
        int channels = 1;
        int bitRate = 128000;
    };

    /// The FFmpeg encoder, loaded with its codec libraries on first use rather than at start.
    /// Throws std::runtime_error when it cannot be loaded.
    static std::unique_ptr<AacFileWriter> create();

    virtual ~AacFileWriter() = default;

    /// Creates or overwrites @p path. Input is interleaved signed 16-bit at the same rate
    /// and channel count. Throws std::runtime_error.
    virtual void open(const QString &path, Format format) = 0;
    /// Appends @p frames frames of interleaved samples. Throws std::runtime_error.
    virtual void write(const int16_t *samples, int frames) = 0;
    /// Encodes what is buffered and completes the file. Throws std::runtime_error.
    virtual void finish() = 0;
    virtual bool isOpen() const = 0;
    /// Frames handed to the encoder so far.
    virtual int64_t framesWritten() const = 0;
};

} // namespace voxaly
