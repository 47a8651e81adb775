#include "ffmpeg_aac_file_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>

#include <stdexcept>
#include <string>

namespace voxaly {

namespace {
std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void check(int code, const char *what)
{
    if (code < 0)
        throw std::runtime_error(std::string(what) + ": " + avError(code));
}
} // namespace

FfmpegAacFileWriter::~FfmpegAacFileWriter()
{
    close();
}

void FfmpegAacFileWriter::close()
{
    if (m_format) {
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    m_filled = 0;
    av_packet_free(&m_packet);
    m_headerWritten = false;
}

void FfmpegAacFileWriter::open(const QString &path, Format format)
{
    close();
    m_fmt = format;
    m_nextPts = 0;
    m_filled = 0;
    try {
        const QByteArray file = path.toUtf8();
        // The ipod muxer is the MP4 writer that names its brand "M4A ".
        check(avformat_alloc_output_context2(&m_format, nullptr, "ipod", file.constData()),
              "Could not create the file");

        const AVCodec *codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            throw std::runtime_error("The AAC encoder is not available");
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream)
            throw std::runtime_error("Could not add the audio stream");
        m_streamIndex = stream->index;

        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            throw std::runtime_error("Out of memory");
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_codec->sample_rate = format.sampleRate;
        m_codec->bit_rate = format.bitRate;
        m_codec->profile = FF_PROFILE_AAC_LOW;
        av_channel_layout_default(&m_codec->ch_layout, format.channels);
        m_codec->time_base = AVRational{1, format.sampleRate};
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The default "twoloop" quantiser search costs several times what "fast" does for no
        // difference a transcription or a listener can tell at this bit rate.
        AVDictionary *codecOptions = nullptr;
        av_dict_set(&codecOptions, "aac_coder", "fast", 0);
        const int opened = avcodec_open2(m_codec, codec, &codecOptions);
        av_dict_free(&codecOptions);
        check(opened, "Could not open the AAC encoder");
        check(avcodec_parameters_from_context(stream->codecpar, m_codec),
              "Could not set the stream parameters");
        stream->time_base = m_codec->time_base;

        // One frame of the codec's size, filled in place as samples come and reused for the
        // whole recording: no allocation per buffer or per frame.
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet)
            throw std::runtime_error("Out of memory");
        m_frame->nb_samples = m_codec->frame_size;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = format.sampleRate;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "Out of memory");
        check(av_frame_get_buffer(m_frame, 0), "Out of memory");

        check(avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE), "Could not open the file");
        // Fragments of about a second, each flushed to the file when it is complete, keep a
        // crashed recording readable; the movie header comes first and carries no samples.
        AVDictionary *options = nullptr;
        av_dict_set(&options, "movflags", "+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
        m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        const int written = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        check(written, "Could not write the file header");
        m_headerWritten = true;
        avio_flush(m_format->pb);
    } catch (...) {
        close();
        throw;
    }
}

void FfmpegAacFileWriter::write(const int16_t *samples, int frames)
{
    if (!m_format)
        throw std::runtime_error("No file is open");
    const int frameSize = m_codec->frame_size;
    const int channels = m_fmt.channels;
    while (frames > 0) {
        // The encoder may still hold the last frame's buffer; it gets a fresh one then.
        if (m_filled == 0)
            check(av_frame_make_writable(m_frame), "Out of memory");
        const int n = std::min(frameSize - m_filled, frames);
        // The planar float the encoder takes, scaled as FFmpeg's own converter scales 16-bit
        // samples, so the encoder sees exactly the samples it saw through it.
        constexpr float kScale = 1.0f / 32768.0f;
        for (int c = 0; c < channels; ++c) {
            auto *plane = reinterpret_cast<float *>(m_frame->extended_data[c]) + m_filled;
            const int16_t *in = samples + c;
            for (int i = 0; i < n; ++i)
                plane[i] = float(in[i * channels]) * kScale;
        }
        samples += n * channels;
        frames -= n;
        m_filled += n;
        if (m_filled == frameSize)
            sendFilledFrame();
    }
}

void FfmpegAacFileWriter::sendFilledFrame()
{
    m_frame->nb_samples = m_filled;
    m_frame->pts = m_nextPts;
    m_nextPts += m_filled;
    m_filled = 0;
    sendFrame(m_frame);
    m_frame->nb_samples = m_codec->frame_size;
}

void FfmpegAacFileWriter::sendFrame(AVFrame *frame)
{
    check(avcodec_send_frame(m_codec, frame), "Could not encode the audio");
    AVStream *stream = m_format->streams[m_streamIndex];
    for (;;) {
        const int got = avcodec_receive_packet(m_codec, m_packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        check(got, "Could not encode the audio");
        av_packet_rescale_ts(m_packet, m_codec->time_base, stream->time_base);
        m_packet->stream_index = m_streamIndex;
        const int written = av_interleaved_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        check(written, "Could not write to the file");
    }
}

void FfmpegAacFileWriter::finish()
{
    if (!m_format)
        return;
    try {
        // The last partial frame, then the encoder's own delay.
        if (m_filled > 0)
            sendFilledFrame();
        sendFrame(nullptr);
        check(av_write_trailer(m_format), "Could not complete the file");
        check(avio_closep(&m_format->pb), "Could not close the file");
    } catch (...) {
        close();
        throw;
    }
    close();
}

} // namespace voxaly

voxaly::AacFileWriter *voxaly_create_aac_file_writer()
{
    return new voxaly::FfmpegAacFileWriter;
}
