#pragma once

#include <QString>

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVAudioFifo;
struct SwrContext;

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

    AacFileWriter() = default;
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    /// Creates or overwrites @p path. Input is interleaved signed 16-bit at the same rate
    /// and channel count. Throws std::runtime_error.
    void open(const QString &path, Format format);
    /// Appends @p frames frames of interleaved samples. Throws std::runtime_error.
    void write(const int16_t *samples, int frames);
    /// Encodes what is buffered and completes the file. Throws std::runtime_error.
    void finish();
    bool isOpen() const { return m_format != nullptr; }
    /// Frames handed to the encoder so far.
    int64_t framesWritten() const { return m_nextPts; }

private:
    void encodeFrames(bool drain);
    void sendFrame(AVFrame *frame);
    void close();

    Format m_fmt;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int m_streamIndex = 0;
    int64_t m_nextPts = 0;
    bool m_headerWritten = false;
};

} // namespace voxaly
