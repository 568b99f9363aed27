#include "JXPlayer/JXPlayerReader.h"

#include "JXPlayer/JXPlayerReaderObserver.h"

#include <QDebug>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace {
// Microseconds per second: the unit of the container duration and of the seek target.
constexpr double kMicroseconds = 1000000.0;
// The bitrate is measured over windows of at least this many seconds.
constexpr double kBitrateWindow = 1.0;

QByteArray errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QByteArray(text);
}
} // namespace

QByteArray JXPlayerReader::redactedUrl(const QByteArray &url)
{
    // rtsp://user:password@host/...: the log may be sent in with a fault report. Operators
    // type passwords with '/' and '@' in them unescaped, so the user information is taken
    // to end at the last '@' of the whole address.
    const int scheme = url.indexOf("://");
    const int from = scheme < 0 ? 0 : scheme + 3;
    const int at = url.lastIndexOf('@');
    const int colon = url.indexOf(':', from);
    if (at < from || colon < 0 || colon > at)
        return url;
    return url.left(colon + 1) + "***" + url.mid(at);
}

JXPlayerReader::JXPlayerReader() = default;

// Only release() deletes a reader whose thread may still run, and it does so on a thread
// that may wait for as long as that takes.
JXPlayerReader::~JXPlayerReader()
{
    JXThread::halt(thread);
    commands.clear();
    videoPackets.clear();
    audioPackets.clear();
}

int JXPlayerReader::start()
{
    if (thread.load())
        stop();
    commands.clear();
    videoPackets.clear();
    audioPackets.clear();
    demuxFlushRequested = false;
    wholeFramesWanted = false;
    JXThread::launch(thread,
                     new JXPlayerReaderThread(this, &JXPlayerReader::read, "JXPlayerReaderThread"));
    return 0;
}

void JXPlayerReader::stop()
{
    if (JXPlayerReaderThread *worker = thread.load()) {
        worker->stop();
        if (!_waitForThread(kStopWaitMs)) {
            qDebug("reader thread still blocked after %d ms; left to end on its own", kStopWaitMs);
            return;
        }
    }
    JXThread::halt(thread); // the body has ended: this only joins and deletes
    commands.clear();
    videoPackets.clear();
    audioPackets.clear();
}

void JXPlayerReader::play()
{
    commands.push(new JXPlayerReaderCommand(JXPlayerReaderCommand::kPlay));
}

void JXPlayerReader::pause()
{
    commands.push(new JXPlayerReaderCommand(JXPlayerReaderCommand::kPause));
}

void JXPlayerReader::seek(double seconds)
{
    seekTarget = seconds;
    seekRequested = true;
}

double JXPlayerReader::duration()
{
    return duration_;
}

bool JXPlayerReader::hasVideo()
{
    return videoStream.load() != nullptr;
}

bool JXPlayerReader::hasAudio()
{
    return audioStream.load() != nullptr;
}

JXPlayerPacket *JXPlayerReader::popVideoPacket()
{
    return videoPackets.pop();
}

JXPlayerPacket *JXPlayerReader::popAudioPacket()
{
    return audioPackets.pop();
}

bool JXPlayerReader::isEOF()
{
    return eof;
}

void JXPlayerReader::waitForPacket(int kind, int milliseconds)
{
    (kind == kVideoKind ? videoPackets : audioPackets).waitForItem(milliseconds);
}

int JXPlayerReader::queuedPackets(int kind)
{
    return (kind == kVideoKind ? videoPackets : audioPackets).size();
}

void JXPlayerReader::copyCodecParameters(int kind, AVCodecContext *context)
{
    std::lock_guard<std::mutex> guard(streamLock);
    AVStream *stream = nullptr;
    if (kind == kVideoKind)
        stream = videoStream;
    else if (kind == kAudioKind)
        stream = audioStream;
    if (stream)
        avcodec_parameters_to_context(context, stream->codecpar);
}

double JXPlayerReader::bitrate()
{
    return bitrate_;
}

bool JXPlayerReader::isRunning()
{
    return JXThread::running(thread);
}

void JXPlayerReader::flush()
{
    // The demuxer is not thread-safe: a caller on another thread leaves its buffers to the
    // reader thread, which flushes them before its next read.
    if (_onReaderThread()) {
        if (formatContext)
            avformat_flush(formatContext);
        _resetJoiners();
    } else {
        demuxFlushRequested = true;
    }
    videoPackets.clear();
    audioPackets.clear();
}

void JXPlayerReader::setUrl(const QByteArray &url)
{
    this->url = url;
}

void JXPlayerReader::setRealtime(bool realtime)
{
    this->realtime = realtime;
}

void JXPlayerReader::setTimeout(double seconds)
{
    timeout = seconds;
}

void JXPlayerReader::setObserver(JXPlayerReaderObserver *observer)
{
    std::lock_guard<std::mutex> guard(observerLock);
    this->observer = observer;
}

void JXPlayerReader::setProtocolWhitelist(const QByteArray &protocols)
{
    protocolWhitelist = protocols;
}

void JXPlayerReader::release(JXPlayerReader *reader)
{
    if (!reader)
        return;
    if (!JXThread::running(reader->thread)) {
        delete reader;
        return;
    }
    // The reader belongs to this thread from here. The join comes before the delete, since a
    // subclass's part of the reader must outlive the body that calls into it.
    std::thread([reader] {
        JXThread::halt(reader->thread);
        delete reader;
    }).detach();
}

bool JXPlayerReader::isLoginRefused(int error)
{
    // FFmpeg's RTSP demuxer turns the camera's status into the HTTP error codes. A 401 is a
    // wrong user name or password; a 403 is a user the camera does not let in, which is
    // also how many cameras answer while they hold an account locked after wrong tries.
    return error == AVERROR_HTTP_UNAUTHORIZED || error == AVERROR_HTTP_FORBIDDEN;
}

int JXPlayerReader::interruptCallback(void *opaque)
{
    auto *reader = static_cast<JXPlayerReader *>(opaque);
    if (!reader)
        return -1;
    const double limit = reader->timeout;
    const double began = reader->openStartTime;
    if (limit > 0 && began > 0 && JXThread::monotonic() > began + limit)
        return 1;
    return reader->_stopRequested() ? 1 : 0;
}

void JXPlayerReader::read()
{
    readerThreadId = std::this_thread::get_id();
    const int result = _open();
    openError_ = result < 0 ? result : 0;
    if (result < 0) {
        qDebug("open stream failure");
        qDebug("open %s failed = %d, %s", redactedUrl(url).constData(), result,
               errorText(result).constData());
        if (result == AVERROR_HTTP_UNAUTHORIZED)
            qDebug("open %s refused: wrong user name or password", redactedUrl(url).constData());
        else if (isLoginRefused(result))
            qDebug("open %s refused: the user may not open it", redactedUrl(url).constData());
        _close();
        _raise(JXPlayerReaderObserver::kOpenFailed);
        return;
    }
    _raise(JXPlayerReaderObserver::kOpened);

    AVPacket *packet = av_packet_alloc();
    ByteWindow window{JXThread::monotonic(), 0, 0};
    bool paused = false;
    while (!_stopRequested()) {
        if (demuxFlushRequested.exchange(false)) {
            avformat_flush(formatContext);
            _resetJoiners();
        }
        if (_throttled())
            continue;
        if (seekRequested.exchange(false))
            doSeek(seekTarget);
        paused = _runCommand(paused);
        if (paused || eof) {
            JXThread::msleep(1);
            continue;
        }
        if (_readPacket(packet, window) < 0)
            break;
    }
    av_packet_free(&packet);
    _close();
    _raise(JXPlayerReaderObserver::kReadEnded);
}

void JXPlayerReader::doSeek(double seconds)
{
    flush();
    int result = -1;
    if (formatContext) {
        eof = false;
        qDebug("set eof false");
        const auto ts = static_cast<int64_t>(seconds * kMicroseconds);
        result = _seekFile(formatContext, -1, ts, ts, ts, AVSEEK_FLAG_FRAME);
    }
    _raise(result >= 0 ? JXPlayerReaderObserver::kSeekDone : JXPlayerReaderObserver::kSeekFailed);
}

int JXPlayerReader::_seekFile(AVFormatContext *context, int streamIndex, int64_t minTs, int64_t ts,
                              int64_t maxTs, int flags)
{
    return avformat_seek_file(context, streamIndex, minTs, ts, maxTs, flags);
}

int JXPlayerReader::_readFrame(AVFormatContext *context, AVPacket *packet)
{
    return av_read_frame(context, packet);
}

int JXPlayerReader::_openInput(AVFormatContext **context, const char *url, AVDictionary **options)
{
    return avformat_open_input(context, url, nullptr, options);
}

int JXPlayerReader::_open()
{
    formatContext = avformat_alloc_context();
    if (!formatContext)
        return AVERROR(ENOMEM);
    formatContext->interrupt_callback.callback = &JXPlayerReader::interruptCallback;
    formatContext->interrupt_callback.opaque = this;
    // Realtime sources must not be buffered ahead; the whole flags word is replaced.
    if (realtime)
        formatContext->flags = AVFMT_FLAG_NOBUFFER;

    openStartTime = JXThread::monotonic();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    // Also binds every URL the demuxer opens later (a redirect, a transport), not just this one.
    if (!protocolWhitelist.isEmpty())
        av_dict_set(&options, "protocol_whitelist", protocolWhitelist.constData(), 0);
    const int result = _openInput(&formatContext, url.constData(), &options);
    av_dict_free(&options);
    openStartTime = 0.0;
    if (result < 0)
        return result;

    _selectStreams();
    duration_ = _streamDuration();
    _choosePieces();
    return 0;
}

void JXPlayerReader::_choosePieces()
{
    // FFmpeg's H.264 and H.265 parsers find a picture's end at the start of the next: one
    // frame interval of delay on every picture of a live stream. Without them the
    // depacketizer's pieces go to the joiner: H.264 units on to a decoder that takes
    // pictures in pieces, H.265 units (its decoder takes whole pictures) through the
    // picture joiner. Other codecs and other inputs keep the parser.
    AVStream *video = videoStream;
    const int codec = video ? video->codecpar->codec_id : AV_CODEC_ID_NONE;
    videoPieces = realtime && (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) &&
                  strcmp(formatContext->iformat->name, "rtsp") == 0 && !wholeFramesWanted;
    joiner.setCodec(codec);
    pictureJoiner.reset();
    if (videoPieces)
        formatContext->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
}

void JXPlayerReader::_close()
{
    std::lock_guard<std::mutex> guard(streamLock);
    videoStream = nullptr;
    audioStream = nullptr;
    duration_ = -1.0;
    avformat_close_input(&formatContext);
}

void JXPlayerReader::_selectStreams()
{
    // The last stream of each type wins.
    AVStream *video = nullptr;
    AVStream *audio = nullptr;
    for (unsigned i = 0; i < formatContext->nb_streams; ++i) {
        AVStream *stream = formatContext->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = stream;
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio = stream;
    }
    videoStream = video;
    audioStream = audio;
}

double JXPlayerReader::_streamDuration() const
{
    if (formatContext->duration != AV_NOPTS_VALUE)
        return static_cast<double>(formatContext->duration) / kMicroseconds;
    for (AVStream *stream : {videoStream.load(), audioStream.load()}) {
        if (stream && stream->duration != AV_NOPTS_VALUE)
            return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    return -1.0;
}

bool JXPlayerReader::_throttled()
{
    if (maxVideoPackets <= 0 || videoPackets.size() <= maxVideoPackets)
        return false;
    if (realtime) {
        flush();
        _raise(JXPlayerReaderObserver::kOverflowed);
    }
    JXThread::msleep(1);
    return true;
}

bool JXPlayerReader::_runCommand(bool paused)
{
    JXPlayerReaderCommand *command = commands.pop();
    if (!command)
        return paused;
    if (command->command == JXPlayerReaderCommand::kPlay) {
        av_read_play(formatContext);
        paused = false;
    } else if (command->command == JXPlayerReaderCommand::kPause) {
        av_read_pause(formatContext);
        paused = true;
    }
    delete command;
    return paused;
}

int JXPlayerReader::_readPacket(AVPacket *packet, ByteWindow &window)
{
    const int result = _readFrame(formatContext, packet);
    if (result < 0) {
        av_packet_unref(packet);
        if (result == AVERROR_EOF) {
            eof = true;
            return 0;
        }
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(result, text, sizeof text);
        qDebug("av_read_frame error = %d\n%s", result, text);
        return result;
    }
    // Every packet read counts, dropped ones too.
    _countBytes(packet->size, window);
    _queuePacket(packet);
    av_packet_unref(packet);
    return 0;
}

void JXPlayerReader::_queuePacket(AVPacket *packet)
{
    AVStream *video = videoStream;
    AVStream *audio = audioStream;
    if (video && packet->stream_index == video->index) {
        _queueVideo(packet, video);
    } else if (audio && packet->stream_index == audio->index) {
        auto *sound = new JXPlayerPacket(packet, audio->codecpar->codec_id, JXPlayerPacket::kAudio,
                                         audio->time_base);
        sound->readAt = JXThread::monotonic();
        audioPackets.push(sound);
    }
}

void JXPlayerReader::_queueVideo(AVPacket *packet, AVStream *video)
{
    const int codec = video->codecpar->codec_id;
    if (videoPieces && wholeFramesWanted) {
        // The parser takes over from the next read on; it finds its own way in.
        formatContext->flags &= ~(AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN);
        _resetJoiners();
        videoPieces = false;
    }
    const double now = JXThread::monotonic();
    if (!videoPieces) {
        auto *whole = new JXPlayerPacket(packet, codec, JXPlayerPacket::kVideo, video->time_base);
        whole->readAt = now;
        videoPackets.push(whole);
        return;
    }
    std::vector<AVPacket *> units;
    joiner.push(packet, units);
    const bool wholePictures = codec == AV_CODEC_ID_HEVC;
    if (wholePictures) {
        std::vector<AVPacket *> pictures;
        for (AVPacket *unit : units)
            pictureJoiner.push(unit, pictures);
        units.swap(pictures);
    }
    for (AVPacket *unit : units) {
        auto *queued = new JXPlayerPacket(unit, codec, JXPlayerPacket::kVideo, video->time_base);
        queued->piece = !wholePictures;
        queued->readAt = now;
        videoPackets.push(queued);
        av_packet_free(&unit);
    }
}

void JXPlayerReader::_resetJoiners()
{
    joiner.reset();
    pictureJoiner.reset();
}

void JXPlayerReader::_countBytes(int size, ByteWindow &window)
{
    window.total += size;
    const double now = JXThread::monotonic();
    const double elapsed = now - window.start;
    if (elapsed < kBitrateWindow)
        return;
    bitrate_ = static_cast<double>(window.total - window.atStart) / 1024.0 / elapsed;
    window.atStart = window.total;
    window.start = now;
}

bool JXPlayerReader::_onReaderThread() const
{
    return thread.load() && readerThreadId.load() == std::this_thread::get_id();
}

bool JXPlayerReader::_stopRequested() const
{
    return !JXThread::mayGoOn(thread);
}

bool JXPlayerReader::_waitForThread(int milliseconds)
{
    const double deadline = JXThread::monotonic() + milliseconds / 1000.0;
    while (JXThread::running(thread)) {
        if (JXThread::monotonic() >= deadline)
            return false;
        JXThread::msleep(1);
    }
    return true;
}

void JXPlayerReader::_raise(int event)
{
    std::lock_guard<std::mutex> guard(observerLock);
    if (observer)
        observer->onReaderEvent(this, event);
}
