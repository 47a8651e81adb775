/*
 * Opens an uploaded file with FFmpeg, describes its container as JSON and decodes its audio to
 * 16-bit mono samples. The constructor either leaves an open container with a chosen audio stream
 * or throws NotAudioError, so the other methods use both without checking. Decoding sends packets
 * through the decoder and then the resampler, and hands samples to the caller's sink piece by
 * piece. It reads the container to its end and does not rewind, so a reader serves for one
 * decoding.
 */
#include "media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace devserver {

namespace {

// FFmpeg's free functions take the address of a pointer and set it to null. The by-value parameter
// of each deleter here gives them a local pointer to clear.
struct CodecContextDeleter
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

// An absent tag becomes null, so the key still appears in the JSON.
Json tagValue(const AVDictionary *tags, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(tags, key, nullptr, 0);
    return entry ? Json(entry->value) : Json(nullptr);
}

} // namespace

MediaReader::MediaReader(const std::filesystem::path &path)
{
    // Clients upload anything; FFmpeg's complaints about it belong in our answer, not on stderr.
    av_log_set_level(AV_LOG_QUIET);
    std::error_code error;
    // The error_code overload does not throw, so a size that cannot be read also surfaces as
    // NotAudioError and not as a filesystem exception.
    fileSize_ = std::filesystem::file_size(path, error);
    if (error || fileSize_ == 0)
        throw NotAudioError("The uploaded file is empty.");
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0)
        throw NotAudioError("The uploaded file is not an audio file.");
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        // A constructor that throws does not get its destructor run, so the container must be
        // closed by hand on each failure after opening. A failed avformat_open_input has already
        // cleaned up after itself.
        avformat_close_input(&format_);
        throw NotAudioError("The uploaded file is not an audio file.");
    }
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStream_ < 0) {
        avformat_close_input(&format_);
        throw NotAudioError("The uploaded file holds no audio.");
    }
}

MediaReader::~MediaReader()
{
    avformat_close_input(&format_);
}

// Prefers the container's duration, in units of AV_TIME_BASE, and falls back to the stream's, in
// ticks of its own time base: 441000 ticks of 1/44100 s are 10 s. 0.0 means neither is known.
double MediaReader::duration() const
{
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    const AVStream *stream = format_->streams[audioStream_];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    return 0.0;
}

Json MediaReader::metadata(const std::string &storedName) const
{
    Json tags = Json::object();
    tags["major_brand"] = tagValue(format_->metadata, "major_brand");
    tags["minor_version"] = tagValue(format_->metadata, "minor_version");
    tags["compatible_brands"] = tagValue(format_->metadata, "compatible_brands");
    tags["encoder"] = tagValue(format_->metadata, "encoder");

    Json json = Json::object();
    json["filename"] = storedName;
    json["nb_streams"] = format_->nb_streams;
    json["nb_programs"] = format_->nb_programs;
    json["format_name"] = format_->iformat->name;
    json["format_long_name"] =
        format_->iformat->long_name ? Json(format_->iformat->long_name) : Json(nullptr);
    // A start of 0 is a real value, so only FFmpeg's "no timestamp" marker becomes null. For the
    // bit rate below, 0 does mean unknown.
    json["start_time"] = format_->start_time != AV_NOPTS_VALUE
                             ? Json(static_cast<double>(format_->start_time) / AV_TIME_BASE)
                             : Json(nullptr);
    json["duration"] = duration();
    json["size"] = fileSize_;
    json["bit_rate"] = format_->bit_rate > 0 ? Json(format_->bit_rate) : Json(nullptr);
    json["probe_score"] = format_->probe_score;
    json["tags"] = std::move(tags);
    return json;
}

// The sink may be called many times, and its pointer is valid only during the call because the
// buffer is reused; a sink that keeps samples must copy them.
void MediaReader::decodeMono16k(const std::function<void(const std::int16_t *, std::size_t)> &sink)
{
    const AVStream *stream = format_->streams[audioStream_];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw NotAudioError("The uploaded audio uses a codec this service cannot decode.");
    std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        throw NotAudioError("The uploaded audio cannot be decoded.");

    AVChannelLayout inputLayout{};
    // Some files give a channel count but no speaker layout, and the resampler needs one. The
    // default layout for that count is used, with at least one channel assumed.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels == 0)
        av_channel_layout_default(&inputLayout, std::max(1, decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;

    SwrContext *rawResampler = nullptr;
    const int setup =
        swr_alloc_set_opts2(&rawResampler, &mono, AV_SAMPLE_FMT_S16, recognitionRate, &inputLayout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    // The resampler keeps its own copy of the layout, so this one can go now, before any of the
    // throws below.
    av_channel_layout_uninit(&inputLayout);
    // Ownership is taken before the check so that a failed swr_init still frees the context. If
    // setup failed, the short circuit keeps swr_init from being called.
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler(rawResampler);
    if (setup < 0 || swr_init(resampler.get()) < 0)
        throw NotAudioError("The uploaded audio cannot be converted.");

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::vector<std::int16_t> samples;

    // Resamples one frame, or with a null input flushes what the resampler still holds. The
    // capacity is an upper bound that includes buffered samples, so only the count really produced
    // goes to the sink.
    const auto convert = [&](const AVFrame *input) {
        const int inCount = input ? input->nb_samples : 0;
        const int capacity = swr_get_out_samples(resampler.get(), inCount);
        if (capacity <= 0)
            return;
        samples.resize(static_cast<std::size_t>(capacity));
        auto *out = reinterpret_cast<std::uint8_t *>(samples.data());
        const int produced =
            swr_convert(resampler.get(), &out, capacity,
                        input ? const_cast<const std::uint8_t **>(input->extended_data) : nullptr, inCount);
        if (produced > 0)
            sink(samples.data(), static_cast<std::size_t>(produced));
    };
    // One packet can yield several frames or none. The loop ends on any negative result, be it
    // "needs more input", end of stream or an error.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };

    while (av_read_frame(format_, packet.get()) >= 0) {
        if (packet->stream_index == audioStream_) {
            // A damaged packet is skipped, as players do; the rest of the recording still counts.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                drain();
        }
        // Needed for packets of other streams too, since each one read holds a reference to its
        // data.
        av_packet_unref(packet.get());
    }
    // The end needs this order: the null packet makes the decoder release the frames it held back,
    // drain() converts them, and only then is the resampler flushed. Leaving a step out would lose
    // the last moments of the recording.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    convert(nullptr);
}

} // namespace devserver
