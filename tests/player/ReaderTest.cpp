// The stream reader against real files made with ffmpeg and a TCP port that never answers.
#include "EventRecorder.h"
#include "RecordingView.h"
#include "SilentPort.h"
#include "TestMedia.h"
#include "support/LogCapture.h"

#include "JXPlayer/JXPlayerReader.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
using Obs = JXPlayerReaderObserver;

// A reader whose demuxer calls are watched: seeks are recorded, reads counted.
class WatchedReader : public JXPlayerReader
{
public:
    struct SeekCall
    {
        int stream;
        int64_t minTs, ts, maxTs;
        int flags;
    };

    std::atomic<int> reads{0};
    std::vector<SeekCall> seeks() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

protected:
    int _seekFile(AVFormatContext *context, int stream, int64_t minTs, int64_t ts, int64_t maxTs,
                  int flags) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back({stream, minTs, ts, maxTs, flags});
        }
        return JXPlayerReader::_seekFile(context, stream, minTs, ts, maxTs, flags);
    }
    int _readFrame(AVFormatContext *context, AVPacket *packet) override
    {
        const int result = JXPlayerReader::_readFrame(context, packet);
        if (result >= 0)
            reads.fetch_add(1);
        return result;
    }

private:
    mutable std::mutex lock;
    std::vector<SeekCall> calls;
};

class ReaderTest : public ::testing::Test
{
protected:
    void open(const QString &media, bool realtime = false)
    {
        reader.setUrl(TestMedia::path(media).toUtf8());
        reader.setRealtime(realtime);
        reader.setObserver(&events);
        reader.start();
        ASSERT_TRUE(events.waitFor(Obs::kOpened, 1, 10));
    }

    // Waits until the reader has read nothing new for settle seconds.
    int readsOnceSettled(double settle = 0.3)
    {
        int last = -1;
        double since = steadyNow();
        const double end = since + 15;
        while (steadyNow() < end) {
            const int now = reader.reads;
            if (now != last) {
                last = now;
                since = steadyNow();
            } else if (steadyNow() - since >= settle) {
                break;
            }
            QThread::msleep(10);
        }
        return last;
    }

    static int drain(JXPlayerPacket *(JXPlayerReader::*pop)(), JXPlayerReader &from)
    {
        int n = 0;
        while (JXPlayerPacket *packet = (from.*pop)()) {
            delete packet;
            ++n;
        }
        return n;
    }

    bool waitForEof(double seconds)
    {
        const double end = steadyNow() + seconds;
        while (!reader.isEOF() && steadyNow() < end)
            QThread::msleep(5);
        return reader.isEOF();
    }

    void TearDown() override
    {
        reader.setObserver(nullptr);
        reader.stop();
    }

    LogCapture log;
    EventRecorder events;
    WatchedReader reader;
};
} // namespace

TEST_F(ReaderTest, OpensFileWithItsDurationAndLastStreamOfEachKind)
{
    open("av.mp4");
    const double expected = TestMedia::probe({"-show_entries", "format=duration", "-of", "csv=p=0",
                                              TestMedia::path("av.mp4")})
                                .toDouble();
    EXPECT_NEAR(reader.duration(), expected, 0.001);
    EXPECT_TRUE(reader.hasVideo());
    EXPECT_TRUE(reader.hasAudio());

    AVCodecContext *video = avcodec_alloc_context3(nullptr);
    AVCodecContext *audio = avcodec_alloc_context3(nullptr);
    reader.copyCodecParameters(JXPlayerReader::kVideoKind, video);
    reader.copyCodecParameters(JXPlayerReader::kAudioKind, audio);
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(video->width, 160);
    EXPECT_EQ(audio->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sample_rate, 48000);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);

    JXPlayerPacket *packet = nullptr;
    while (!(packet = reader.popVideoPacket()))
        QThread::msleep(1);
    EXPECT_EQ(packet->mediaKind, JXPlayerPacket::kVideo);
    EXPECT_EQ(packet->codecId, AV_CODEC_ID_H264);
    EXPECT_NE(packet->packet->flags & AV_PKT_FLAG_KEY, 0);
    delete packet;
}

TEST_F(ReaderTest, ThirtyOneWaitingVideoPacketsPauseReading)
{
    open("long.mp4");
    // 30 waiting packets do not stop the reader; the 31st does. Nothing else takes them,
    // so the packets waiting are those read less those taken here.
    EXPECT_EQ(readsOnceSettled(), 31);
    for (int taken = 1; taken <= 3; ++taken) {
        delete reader.popVideoPacket();
        EXPECT_EQ(readsOnceSettled(), 31 + taken);
    }
    EXPECT_FALSE(reader.isEOF());
    EXPECT_EQ(events.count(Obs::kOverflowed), 0);
}

TEST_F(ReaderTest, RealtimeOverflowDropsTheWholeBacklogWithEvent5)
{
    // 240 packets, nobody taking them: every 31st drops the backlog, 23 remain at the end.
    open("long.mp4", true);
    ASSERT_TRUE(waitForEof(20));
    EXPECT_EQ(events.count(Obs::kOverflowed), 7);
    EXPECT_EQ(reader.reads.load(), 240);
    EXPECT_EQ(drain(&JXPlayerReader::popVideoPacket, reader), 240 - 7 * 31);
}

TEST_F(ReaderTest, AudioOnlyInputIsNeverThrottled)
{
    open("audio.m4a");
    EXPECT_FALSE(reader.hasVideo());
    ASSERT_TRUE(waitForEof(10));
    EXPECT_EQ(drain(&JXPlayerReader::popAudioPacket, reader),
              TestMedia::countOf(TestMedia::path("audio.m4a"), "a", false));
}

TEST_F(ReaderTest, OfTwoVideoStreamsTheHigherIndexIsRead)
{
    open("two_video.mp4");
    AVCodecContext *video = avcodec_alloc_context3(nullptr);
    reader.copyCodecParameters(JXPlayerReader::kVideoKind, video);
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG4);
    avcodec_free_context(&video);

    ASSERT_TRUE(waitForEof(10));
    int packets = 0;
    while (JXPlayerPacket *packet = reader.popVideoPacket()) {
        EXPECT_EQ(packet->codecId, AV_CODEC_ID_MPEG4);
        delete packet;
        ++packets;
    }
    // 16 of each stream were read; only stream 1's were kept.
    EXPECT_EQ(packets, 16);
    EXPECT_EQ(reader.reads.load(), 32);
}

TEST_F(ReaderTest, SeekPassesTheTargetAsMinimumTargetAndMaximumWithFrameFlag)
{
    open("long.mp4");
    while (!reader.isEOF()) {
        delete reader.popVideoPacket();
        QThread::msleep(0);
    }
    reader.seek(12.5);
    ASSERT_TRUE(events.waitFor(Obs::kSeekDone, 1, 5));
    const auto calls = reader.seeks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].stream, -1);
    EXPECT_EQ(calls[0].minTs, 12500000);
    EXPECT_EQ(calls[0].ts, 12500000);
    EXPECT_EQ(calls[0].maxTs, 12500000);
    EXPECT_EQ(calls[0].flags, 8);
    EXPECT_EQ(log.count("JXPlayerReader.cpp", "set eof false"), 1);

    // Reading resumed from a key frame at or after the target.
    JXPlayerPacket *packet = nullptr;
    while (!(packet = reader.popVideoPacket()))
        QThread::msleep(1);
    const double time = packet->packet->pts * av_q2d(packet->timeBase);
    EXPECT_GE(time, 12.0);
    EXPECT_LE(time, 13.5);
    delete packet;

    reader.seek(100.0);
    ASSERT_TRUE(events.waitFor(Obs::kSeekFailed, 1, 5));
}

TEST_F(ReaderTest, PauseHoldsReadingUntilPlay)
{
    open("long.mp4");
    reader.pause();
    readsOnceSettled();
    drain(&JXPlayerReader::popVideoPacket, reader);
    const int held = readsOnceSettled();
    EXPECT_LE(held, 31);
    reader.play();
    EXPECT_GT(readsOnceSettled(), held);
}

TEST_F(ReaderTest, UnansweredOpenFailsAboutTimeoutSecondsAfterItBegan)
{
    SilentPort port;
    ASSERT_GT(port.port(), 0);
    reader.setUrl(QByteArray("rtsp://127.0.0.1:") + QByteArray::number(port.port()) + "/x");
    reader.setTimeout(1.5);
    reader.setObserver(&events);
    const double began = steadyNow();
    reader.start();
    ASSERT_TRUE(events.waitFor(Obs::kOpenFailed, 1, 15));
    const double took = events.timeOf(Obs::kOpenFailed) - began;
    EXPECT_GE(took, 1.4);
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(log.count("JXPlayerReader.cpp", "open stream failure"), 1);
    EXPECT_EQ(reader.duration(), -1.0);
    EXPECT_EQ(events.count(Obs::kOpened), 0);
}

TEST_F(ReaderTest, WithoutTimeoutAnUnansweredOpenWaitsUntilStopped)
{
    SilentPort port;
    reader.setUrl(QByteArray("rtsp://127.0.0.1:") + QByteArray::number(port.port()) + "/x");
    reader.setObserver(&events);
    reader.start();
    QThread::msleep(2500);
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(reader.isRunning());

    const double began = steadyNow();
    reader.stop();
    EXPECT_LT(steadyNow() - began, 2.0);
    EXPECT_FALSE(reader.isRunning());
}

// Protocols of an RTSP session only: a file, a FIFO (whose open would block for good) and
// a pipe all fail at once.
TEST_F(ReaderTest, AProtocolWhitelistKeepsTheDemuxerOffFilesAndPipes)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("stream.fifo");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString media = TestMedia::path("av.mp4");
    for (const QString &url : {media, "file:" + media, fifo, QString("pipe:0")}) {
        JXPlayerReader limited;
        EventRecorder seen;
        limited.setProtocolWhitelist("tcp,udp,rtp");
        limited.setUrl(url.toUtf8());
        limited.setObserver(&seen);
        limited.start();
        EXPECT_TRUE(seen.waitFor(Obs::kOpenFailed, 1, 3)) << url.toStdString();
        EXPECT_EQ(seen.count(Obs::kOpened), 0);
        limited.stop();
        EXPECT_FALSE(limited.isRunning());
    }
}

// An open blocked where the interrupt callback cannot reach it (a name lookup, a FIFO),
// until the test lets it go.
class BlockedOpenReader : public JXPlayerReader
{
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> *freed = nullptr;
    ~BlockedOpenReader() override { *freed = true; }

protected:
    int _openInput(AVFormatContext **context, const char *, AVDictionary **) override
    {
        entered = true;
        while (!letGo)
            QThread::msleep(1);
        avformat_free_context(*context);
        *context = nullptr;
        return AVERROR_EXIT;
    }
};

TEST(ReaderStopTest, AReaderBlockedInItsOpenIsLeftRunningAndFreedWhenItEnds)
{
    std::atomic<bool> freed{false};
    auto *reader = new BlockedOpenReader;
    reader->freed = &freed;
    EventRecorder seen;
    reader->setUrl("rtsp://camera.invalid/live");
    reader->setObserver(&seen);
    reader->start();
    const double deadline = steadyNow() + 5;
    while (!reader->entered && steadyNow() < deadline)
        QThread::msleep(1);
    ASSERT_TRUE(reader->entered) << "the reader thread never began its open";

    const double began = steadyNow();
    reader->setObserver(nullptr);
    reader->stop();
    JXPlayerReader::release(reader);
    const double took = steadyNow() - began;
    EXPECT_LT(took, 1.0);
    QThread::msleep(200);
    EXPECT_FALSE(freed) << "freed while its thread still ran";

    reader->letGo = true;
    const double freedBy = steadyNow() + 5;
    while (!freed && steadyNow() < freedBy)
        QThread::msleep(1);
    EXPECT_TRUE(freed) << "never freed after its thread ended";
    EXPECT_TRUE(seen.events().empty()) << "an event reached an observer that was cleared";
    printf("[ figures ] stop and release of a blocked reader: %.1f ms\n", took * 1000);
}

TEST_F(ReaderTest, InputWithoutDurationReportsMinusOne)
{
    open("noduration.h264");
    EXPECT_EQ(reader.duration(), -1.0);
    EXPECT_TRUE(reader.hasVideo());
}

// Failed opens are logged with the address; passwords, typed as operators type them, are not.
TEST(ReaderLog, AddressesAreLoggedWithoutTheirPassword)
{
    const char *cases[][2] = {
        {"rtsp://admin:12345@10.77.0.2/live", "rtsp://admin:***@10.77.0.2/live"},
        {"rtsp://admin:p@ss/w:rd@10.77.0.2:554/ch1", "rtsp://admin:***@10.77.0.2:554/ch1"},
        {"rtsp://admin@10.77.0.2/live", "rtsp://admin@10.77.0.2/live"},
        {"rtsp://10.77.0.2:554/live", "rtsp://10.77.0.2:554/live"},
        {"rtsp://:secret@10.77.0.2/", "rtsp://:***@10.77.0.2/"},
        {"/tmp/clip.mp4", "/tmp/clip.mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JXPlayerReader::redactedUrl(c[0]), QByteArray(c[1])) << c[0];
}
