// The AAC file writer on its own, read back with FFmpeg: however the samples are cut into
// writes, the file is the same, and it decodes to the samples that went in.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "aac_file_writer.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
constexpr int kRate = 48000;
constexpr int kSamples = kRate * 2 + 777; // not a whole number of codec frames

// Two seconds of something like a voice: a few partials under a syllable-like envelope, with
// a silent stretch in the middle.
std::vector<int16_t> voiceLike()
{
    std::vector<int16_t> samples(kSamples);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        const bool silent = t > 0.9 && t < 1.1;
        const double envelope = silent ? 0.0 : 0.5 + 0.5 * std::sin(2 * pi * 4 * t);
        const double tone = 0.5 * std::sin(2 * pi * 220 * t) + 0.3 * std::sin(2 * pi * 660 * t + 1) +
                            0.2 * std::sin(2 * pi * 1870 * t + 2);
        samples[std::size_t(i)] = int16_t(std::lround(envelope * tone * 12000));
    }
    return samples;
}

// The file's samples, decoded by FFmpeg as 48 kHz mono 16-bit.
std::vector<int16_t> decoded(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"s16le"_s, u"-ac"_s, u"1"_s,
                               u"-ar"_s, QString::number(kRate), u"-"_s});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    std::vector<int16_t> samples(std::size_t(pcm.size() / 2));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

// How alike @p b is to @p a, shifted by the lag that fits best: 1 for the same signal.
double likeness(const std::vector<int16_t> &a, const std::vector<int16_t> &b)
{
    constexpr int kMaxLag = 2048;
    const int from = kMaxLag;
    const int to = int(std::min(a.size(), b.size())) - kMaxLag;
    double best = -1;
    for (int lag = -kMaxLag; lag <= kMaxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (int i = from; i < to; ++i) {
            const double x = a[std::size_t(i)];
            const double y = b[std::size_t(i + lag)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

double rmsOf(const std::vector<int16_t> &samples)
{
    double sum = 0;
    for (const int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class AacFileWriterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<int16_t> m_input = voiceLike();

    // Writes the input in writes of @p chunk samples; the file's path.
    QString encode(const QString &name, int chunk)
    {
        const std::unique_ptr<AacFileWriter> writer = AacFileWriter::create();
        const QString path = m_dir.filePath(name + u".m4a"_s);
        writer->open(path, AacFileWriter::Format{});
        for (int at = 0; at < kSamples; at += chunk)
            writer->write(m_input.data() + at, std::min(chunk, kSamples - at));
        writer->finish();
        // Every sample reached the codec, the last partial frame too.
        return writer->isOpen() || writer->framesWritten() != kSamples ? QString() : path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void decodesToWhatWentIn()
    {
        const QString path = encode(u"whole"_s, kSamples);
        QVERIFY(!path.isEmpty());
        const std::vector<int16_t> out = decoded(path);
        QVERIFY2(!out.empty(), "FFmpeg cannot read the file");
        // Nothing lost or added beyond the codec's own frame at either end.
        QVERIFY2(std::abs(int(out.size()) - kSamples) <= 2048, qPrintable(QString::number(out.size())));
        const double alike = likeness(m_input, out);
        qInfo().noquote() << "decoded samples match the input at" << QString::number(alike, 'f', 5);
        QVERIFY2(alike > 0.98, qPrintable(QString::number(alike)));
        // As loud as it went in: within half a decibel.
        const double gainDb = 20 * std::log10(rmsOf(out) / rmsOf(m_input));
        QVERIFY2(std::abs(gainDb) < 0.5, qPrintable(QString::number(gainDb)));
    }

    void theCutOfTheWritesLeavesNoTrace_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one sample at a time") << 1;
        QTest::newRow("less than a codec frame") << 1023;
        QTest::newRow("one codec frame") << 1024;
        QTest::newRow("one read of the stream") << 2400;
        QTest::newRow("one block for the encoder") << 9600;
    }

    void theCutOfTheWritesLeavesNoTrace()
    {
        QFETCH(int, chunk);
        const QString whole = encode(u"whole"_s, kSamples);
        const QString cut = encode(u"cut"_s + QString::number(chunk), chunk);
        QVERIFY(!whole.isEmpty() && !cut.isEmpty());
        const QByteArray expected = contentsOf(whole);
        QVERIFY(!expected.isEmpty());
        QVERIFY(contentsOf(cut) == expected);
    }
};

QTEST_GUILESS_MAIN(AacFileWriterTest)
#include "tst_aac_file_writer.moc"
