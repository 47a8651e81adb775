#pragma once

#include <QtGlobal>

#include "aac_file_writer.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace voxaly {

/// AacFileWriter on libavcodec's native AAC encoder and the MP4 muxer.
class FfmpegAacFileWriter final : public AacFileWriter
{
public:
    FfmpegAacFileWriter() = default;
    ~FfmpegAacFileWriter() override;
    FfmpegAacFileWriter(const FfmpegAacFileWriter &) = delete;
    FfmpegAacFileWriter &operator=(const FfmpegAacFileWriter &) = delete;

    void open(const QString &path, Format format) override;
    void write(const int16_t *samples, int frames) override;
    void finish() override;
    bool isOpen() const override { return m_format != nullptr; }
    int64_t framesWritten() const override { return m_nextPts; }

private:
    /// Encodes the frame as far as it is filled.
    void sendFilledFrame();
    void sendFrame(AVFrame *frame);
    void close();

    Format m_fmt;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    int m_filled = 0; // samples per channel in m_frame not yet encoded
    AVPacket *m_packet = nullptr;
    int m_streamIndex = 0;
    int64_t m_nextPts = 0;
    bool m_headerWritten = false;
};

} // namespace voxaly

/// The encoder library's one entry point.
extern "C" Q_DECL_EXPORT voxaly::AacFileWriter *voxaly_create_aac_file_writer();
