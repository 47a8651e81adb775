#include "ffmpeg_aac_file_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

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
    swr_free(&m_swr);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_headerWritten = false;
}

void FfmpegAacFileWriter::open(const QString &path, Format format)
{
    close();
    m_fmt = format;
    m_nextPts = 0;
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
        check(avcodec_open2(m_codec, codec, nullptr), "Could not open the AAC encoder");
        check(avcodec_parameters_from_context(stream->codecpar, m_codec),
              "Could not set the stream parameters");
        stream->time_base = m_codec->time_base;

        AVChannelLayout layout;
        av_channel_layout_default(&layout, format.channels);
        check(swr_alloc_set_opts2(&m_swr, &m_codec->ch_layout, AV_SAMPLE_FMT_FLTP, format.sampleRate, &layout,
                                  AV_SAMPLE_FMT_S16, format.sampleRate, 0, nullptr),
              "Could not set up the sample converter");
        av_channel_layout_uninit(&layout);
        check(swr_init(m_swr), "Could not set up the sample converter");

        m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, format.channels, m_codec->frame_size * 4);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_fifo || !m_frame || !m_packet)
            throw std::runtime_error("Out of memory");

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
    if (frames <= 0)
        return;
    const int outFrames = swr_get_out_samples(m_swr, frames);
    uint8_t **converted = nullptr;
    check(av_samples_alloc_array_and_samples(&converted, nullptr, m_fmt.channels, outFrames,
                                             AV_SAMPLE_FMT_FLTP, 0),
          "Out of memory");
    const auto *in = reinterpret_cast<const uint8_t *>(samples);
    const int got = swr_convert(m_swr, converted, outFrames, &in, frames);
    int stored = got;
    if (got > 0)
        stored = av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(converted), got);
    av_freep(&converted[0]);
    av_freep(&converted);
    check(got, "Could not convert the samples");
    check(stored, "Could not buffer the samples");
    encodeFrames(false);
}

void FfmpegAacFileWriter::encodeFrames(bool drain)
{
    const int frameSize = m_codec->frame_size;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (drain && av_audio_fifo_size(m_fifo) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(m_fifo));
        av_frame_unref(m_frame);
        m_frame->nb_samples = n;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_fmt.sampleRate;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "Out of memory");
        check(av_frame_get_buffer(m_frame, 0), "Out of memory");
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), n) < n)
            throw std::runtime_error("Could not read buffered samples");
        m_frame->pts = m_nextPts;
        m_nextPts += n;
        sendFrame(m_frame);
    }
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
        // The converter may hold a few samples back; then the last partial frame, then the
        // encoder's own delay.
        const int tail = swr_get_out_samples(m_swr, 0);
        if (tail > 0) {
            uint8_t **converted = nullptr;
            check(av_samples_alloc_array_and_samples(&converted, nullptr, m_fmt.channels, tail,
                                                     AV_SAMPLE_FMT_FLTP, 0),
                  "Out of memory");
            const int got = swr_convert(m_swr, converted, tail, nullptr, 0);
            if (got > 0)
                av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(converted), got);
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        encodeFrames(true);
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
