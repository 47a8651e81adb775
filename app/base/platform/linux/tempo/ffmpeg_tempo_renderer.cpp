/*
 * Makes a copy of a track at another speed and saves it as a 16-bit WAV file. Packets are read and
 * decoded, the frames pass through a filter graph that changes the tempo, and the results are
 * written as they come. One Session owns the FFmpeg objects, so the decoder must be opened before
 * the graph, which takes its format from it. Failures and cancellation travel as exceptions, and
 * the unfinished copy is removed on the way out.
 */
#include "ffmpeg_tempo_renderer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QFile>

#include <array>
#include <cstdio>
#include <cstring>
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

// FFmpeg reports failure as a negative code; zero and positive results, such as a stream index,
// pass.
void check(int code, const char *what)
{
    if (code < 0)
        throw std::runtime_error(std::string(what) + ": " + avError(code));
}

// A dead or silent service must not hold a render for ever (microseconds).
constexpr const char *kReadTimeout = "15000000";
// The bytes that finish() writes: 12 for the RIFF part, 24 for the format chunk and 8 for the head
// of the data chunk.
constexpr qint64 kWavHeaderSize = 44;

// libavformat calls this while it waits on input, and a nonzero result makes it give up. That lets
// a cancellation end a read that is blocked.
int interrupted(void *flag)
{
    return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
}

/// Everything one render allocates, released in one place whatever way it ends.
struct Session
{
    AVFormatContext *input = nullptr;
    AVCodecContext *decoder = nullptr;
    AVFilterGraph *graph = nullptr;
    // The graph owns this and the sink, so the destructor frees only the graph.
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *decoded = nullptr;
    AVFrame *stretched = nullptr;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    // May run at any stage of the setup: the FFmpeg free functions accept pointers that are still
    // null and reset the ones they free.
    ~Session()
    {
        av_frame_free(&stretched);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avfilter_graph_free(&graph);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
};

/// 16-bit PCM WAV; the header is written last, when the lengths are known.
class WavWriter
{
public:
    explicit WavWriter(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("Could not create the copy: " + m_file.errorString().toStdString());
        // Reserves the header's place, so the samples start at byte 44 and finish() can overwrite
        // the blank without moving them.
        const std::array<char, kWavHeaderSize> blank{};
        write(blank.data(), blank.size());
    }

    // A short write counts as a failure too, so a full disk ends the render instead of leaving a
    // gap.
    void write(const void *data, qint64 size)
    {
        if (m_file.write(static_cast<const char *>(data), size) != size)
            throw std::runtime_error("Could not write the copy: " + m_file.errorString().toStdString());
    }

    // Call once, after the last sample: it derives the lengths from the file's size, rewrites the
    // start and closes the file.
    void finish(int sampleRate, int channels)
    {
        const quint32 dataSize = quint32(m_file.size() - kWavHeaderSize);
        // Bytes in one sample across all channels: 4 for stereo.
        const quint16 blockAlign = quint16(channels * 2);
        QByteArray header;
        // WAV numbers are little-endian, so the lowest byte goes first: 16 becomes 10 00 00 00 in
        // hex.
        const auto put32 = [&header](quint32 v) {
            for (int i = 0; i < 4; ++i)
                header.append(char((v >> (8 * i)) & 0xff));
        };
        const auto put16 = [&header](quint16 v) {
            header.append(char(v & 0xff));
            header.append(char(v >> 8));
        };
        header.append("RIFF");
        // RIFF counts what follows its first 8 bytes: the other 36 of the header plus the samples.
        put32(36 + dataSize);
        header.append("WAVEfmt ");
        put32(16);
        put16(1); // PCM
        put16(quint16(channels));
        put32(quint32(sampleRate));
        // Bytes per second: 44100 Hz in stereo gives 44100 * 4 = 176400.
        put32(quint32(sampleRate) * blockAlign);
        put16(blockAlign);
        put16(16);
        header.append("data");
        put32(dataSize);
        if (!m_file.seek(0))
            throw std::runtime_error("Could not write the copy: " + m_file.errorString().toStdString());
        write(header.constData(), header.size());
        if (!m_file.flush())
            throw std::runtime_error("Could not write the copy: " + m_file.errorString().toStdString());
        m_file.close();
    }

    void discard()
    {
        m_file.close();
        m_file.remove();
    }

private:
    QFile m_file;
};

void openDecoder(Session &s, const QString &source, const std::atomic_bool &cancelled)
{
    // Allocated by hand, because the interrupt callback must be in place before the open, which
    // may already block.
    s.input = avformat_alloc_context();
    if (!s.input)
        throw std::runtime_error("Out of memory");
    s.input->interrupt_callback.callback = &interrupted;
    // The cast only satisfies the void pointer; interrupted() reads the flag and never writes it.
    // The flag must outlive the session.
    s.input->interrupt_callback.opaque = const_cast<std::atomic_bool *>(&cancelled);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "rw_timeout", kReadTimeout, 0);
    const QByteArray address = source.toUtf8();
    // On failure this frees the context and nulls s.input, so the destructor finds nothing left to
    // close.
    const int opened = avformat_open_input(&s.input, address.constData(), nullptr, &options);
    // Entries the open did not use stay in the dictionary, so it is freed before check() can
    // throw.
    av_dict_free(&options);
    check(opened, "Could not open the track");
    check(avformat_find_stream_info(s.input, nullptr), "Could not read the track");

    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(s.input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    check(stream, "The track holds no audio");
    s.decoder = avcodec_alloc_context3(codec);
    if (!s.decoder)
        throw std::runtime_error("Out of memory");
    check(avcodec_parameters_to_context(s.decoder, s.input->streams[stream]->codecpar),
          "Could not read the audio format");
    check(avcodec_open2(s.decoder, codec, nullptr), "Could not open the audio decoder");
    // Some formats give only a number of channels. The default layout for that number, stereo for
    // two, lets buildFilters() name one.
    if (s.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&s.decoder->ch_layout, s.decoder->ch_layout.nb_channels);
}

void buildFilters(Session &s, double rate)
{
    s.graph = avfilter_graph_alloc();
    if (!s.graph)
        throw std::runtime_error("Out of memory");
    // One thread: renders already run beside the UI on a shared pool.
    s.graph->nb_threads = 1;

    char layout[64] = {};
    av_channel_layout_describe(&s.decoder->ch_layout, layout, sizeof layout);
    // The time base is one sample, matching the timestamps render() sets: at 48000 Hz it is
    // 1/48000.
    const std::string sourceArgs = "time_base=1/" + std::to_string(s.decoder->sample_rate) +
                                   ":sample_rate=" + std::to_string(s.decoder->sample_rate) +
                                   ":sample_fmt=" + av_get_sample_fmt_name(s.decoder->sample_fmt) +
                                   ":channel_layout=" + layout;
    check(avfilter_graph_create_filter(&s.source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(),
                                       nullptr, s.graph),
          "Could not set up the audio filters");
    check(avfilter_graph_create_filter(&s.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                       s.graph),
          "Could not set up the audio filters");

    // The names are seen from the existing graph: its open output is the source, which feeds the
    // chain, and its open input is the sink.
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw std::runtime_error("Out of memory");
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    char tempo[32] = {};
    std::snprintf(tempo, sizeof tempo, "%.4f", rate);
    // s16 is interleaved, so all channels lie in the first data plane with 2 bytes per sample, as
    // drainFilters() and the WAV header expect.
    const std::string chain = std::string("atempo=tempo=") + tempo + ",aformat=sample_fmts=s16";
    const int parsed = avfilter_graph_parse_ptr(s.graph, chain.c_str(), &inputs, &outputs, nullptr);
    // Parsing may leave entries in either list; both are freed before the result is checked, so a
    // throw does not leak them.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    check(parsed, "Could not set up the audio filters");
    check(avfilter_graph_config(s.graph, nullptr), "Could not set up the audio filters");
}

/// Writes what the filters have ready; false once they have given everything.
bool drainFilters(Session &s, WavWriter &out, int64_t &frames, int &sampleRate, int &channels)
{
    for (;;) {
        const int got = av_buffersink_get_frame(s.sink, s.stretched);
        // The filters need more input before they can give another frame; this is no error.
        if (got == AVERROR(EAGAIN))
            return true;
        if (got == AVERROR_EOF)
            return false;
        check(got, "Could not stretch the audio");
        // Taken from the frames themselves, so the header describes what was really written.
        sampleRate = s.stretched->sample_rate;
        channels = s.stretched->ch_layout.nb_channels;
        // 1024 samples in stereo make 1024 * 2 * 2 = 4096 bytes.
        out.write(s.stretched->data[0], qint64(s.stretched->nb_samples) * channels * 2);
        frames += s.stretched->nb_samples;
        av_frame_unref(s.stretched);
    }
}
} // namespace

TempoRenderer::Result FfmpegTempoRenderer::render(const QString &source, double rate, const QString &path,
                                                  const std::atomic_bool &cancelled)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(rate > 0))
        throw std::runtime_error("The rate must be above zero");
    Session s;
    openDecoder(s, source, cancelled);
    buildFilters(s, rate);
    s.packet = av_packet_alloc();
    s.decoded = av_frame_alloc();
    s.stretched = av_frame_alloc();
    if (!s.packet || !s.decoded || !s.stretched)
        throw std::runtime_error("Out of memory");

    // Created only after the track and filters are ready: a track that cannot be opened leaves an
    // existing file at this path untouched.
    WavWriter out(path);
    try {
        int64_t sourceFrames = 0;
        int64_t copyFrames = 0;
        int sampleRate = s.decoder->sample_rate;
        int channels = s.decoder->ch_layout.nb_channels;
        const int stream = av_find_best_stream(s.input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

        const auto feedDecoded = [&] {
            // One packet may yield no frame or several, so the decoder is emptied each time. That
            // also keeps it ready to accept the next packet.
            for (;;) {
                const int got = avcodec_receive_frame(s.decoder, s.decoded);
                if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                    return;
                check(got, "Could not decode the track");
                // Times in samples: the stretch sees one gapless stream whatever the container says.
                s.decoded->pts = sourceFrames;
                // Must come before the hand-over below, which takes the frame's data and resets
                // it. Frames of 1024 samples get the times 0, 1024 and 2048.
                sourceFrames += s.decoded->nb_samples;
                check(av_buffersrc_add_frame(s.source, s.decoded), "Could not stretch the audio");
                drainFilters(s, out, copyFrames, sampleRate, channels);
            }
        };

        for (;;) {
            if (cancelled.load())
                throw std::runtime_error("cancelled");
            const int read = av_read_frame(s.input, s.packet);
            if (read == AVERROR_EOF)
                break;
            // Checked again before the result, because a read broken off by the callback returns
            // an error that would otherwise hide the cancellation.
            if (cancelled.load())
                throw std::runtime_error("cancelled");
            check(read, "Could not read the track");
            if (s.packet->stream_index == stream) {
                const int sent = avcodec_send_packet(s.decoder, s.packet);
                // A damaged packet costs its few milliseconds, not the whole copy.
                if (sent != AVERROR_INVALIDDATA)
                    check(sent, "Could not decode the track");
            }
            // Each successful read hands over a reference, also for packets of other streams, so
            // it is dropped in either case.
            av_packet_unref(s.packet);
            feedDecoded();
        }
        // A null packet tells the decoder that the input is over, so it releases the frames it
        // still holds.
        check(avcodec_send_packet(s.decoder, nullptr), "Could not decode the track");
        feedDecoded();
        // A null frame marks the end for the filters, which then give out the tail they kept for
        // overlapping.
        check(av_buffersrc_add_frame(s.source, nullptr), "Could not stretch the audio");
        while (drainFilters(s, out, copyFrames, sampleRate, channels)) {
        }
        if (sourceFrames == 0)
            throw std::runtime_error("The track holds no audio");
        // Inside the try block, so a header that cannot be written also removes the copy.
        out.finish(sampleRate, channels);
        // Both lengths are in whole milliseconds, rounded down: 441000 samples at 44100 Hz give
        // 10000.
        return {sourceFrames * 1000 / s.decoder->sample_rate, copyFrames * 1000 / sampleRate};
    } catch (...) {
        out.discard();
        throw;
    }
}

} // namespace voxaly

// The caller owns the returned object. The declaration in the header gives this definition its C
// linkage and export.
voxaly::TempoRenderer *voxaly_create_tempo_renderer()
{
    return new voxaly::FfmpegTempoRenderer;
}
