// Durations from the headers of generated audio in every format.
#include "platform/audio/audio_test_support.h"
#include "platform/metadata/metadata_reader.h"
#include "reference_server_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle::platform;
using orvelle::test::ReferenceServer;

class TestMetadataReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows come from the fixture manifest at run time, so a new audio fixture is covered by its
    // manifest entry alone. Entries not marked as audio are left out.
    void fixtureDurations_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("hasDuration");
        QTest::addColumn<int>("durationMs");
        const QJsonArray audio = ReferenceServer::fixtureManifest().value(u"audio").toArray();
        for (const QJsonValue &v : audio) {
            const QJsonObject a = v.toObject();
            if (!a.value(u"is_audio").toBool())
                continue;
            QTest::newRow(qPrintable(a.value(u"name").toString()))
                << QDir(ReferenceServer::fixturesDir()).filePath(a.value(u"file").toString())
                << a.value(u"metadata_has_duration").toBool() << a.value(u"duration_ms").toInt();
        }
        // An empty manifest gets one row with an empty file name, which fixtureDurations turns
        // into a failure with a clear message.
        if (audio.isEmpty())
            QTest::newRow("manifest") << QString() << false << 0;
    }

    void fixtureDurations() {
        QFETCH(QString, file);
        QFETCH(bool, hasDuration);
        QFETCH(int, durationMs);
        QVERIFY2(!file.isEmpty(), "the fixture manifest lists no audio");
        const auto duration = MetadataReader::duration(file);
        if (!hasDuration) {
            // A readable file whose header gives no length must return an empty optional, neither
            // zero nor an exception. The conditional in the message avoids reading through that
            // empty optional.
            QVERIFY2(!duration, qPrintable(QString::number(duration ? duration->count() : 0)));
            return;
        }
        QVERIFY(duration);
        // Header lengths need not match the manifest to the millisecond, so a difference of 50 ms
        // either way is accepted.
        QVERIFY2(std::abs(duration->count() - durationMs) <= 50,
                 qPrintable(QStringLiteral("%1 ms, expected %2 ms").arg(duration->count()).arg(durationMs)));
    }

    void unreadableFilesFail_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("not audio")
            << QDir(ReferenceServer::fixturesDir()).filePath(QStringLiteral("audio/not_audio.mp3"));
        QTest::newRow("missing")
            << QDir(ReferenceServer::fixturesDir()).filePath(QStringLiteral("audio/gone.mp3"));
        QTest::newRow("folder") << ReferenceServer::fixturesDir();
        // A marker, not a path: the test replaces it with a file in its own temporary directory,
        // which exists only while that row runs.
        QTest::newRow("empty") << QStringLiteral("EMPTY");
    }

    void unreadableFilesFail() {
        QFETCH(QString, file);
        QTemporaryDir tmp;
        if (file == QLatin1String("EMPTY")) {
            file = tmp.filePath(QStringLiteral("empty.flac"));
            // Opening for writing creates the file with zero bytes. The QFile closes at the end of
            // this block, before the reader opens the same path.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A file that cannot be read as audio throws, which keeps it apart from the empty optional
        // for audio of unknown length.
        QVERIFY_THROWS_EXCEPTION(MetadataException, (void)MetadataReader::duration(file));
    }

    // The extension is only a hint: the server's format text may be in capitals or mislabelled.
    void extensionDoesNotDecide_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("capitals") << QStringLiteral("audio/melody.flac") << QStringLiteral("x.FLAC");
        QTest::newRow("unknown extension") << QStringLiteral("audio/melody.ogg") << QStringLiteral("x.audio");
        QTest::newRow("non-ascii name")
            << QStringLiteral("audio/melody.wav") << QStringLiteral("caf\u00e9.wav");
    }

    // Copying a fixture under another name leaves its bytes unchanged, so the name is the only
    // thing that varies.
    void extensionDoesNotDecide() {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(name);
        QVERIFY(QFile::copy(QDir(ReferenceServer::fixturesDir()).filePath(source), copy));
        const auto duration = MetadataReader::duration(copy);
        // A floor of one second is enough here: the point is that the file is recognised at all,
        // not its exact length.
        QVERIFY(duration && duration->count() > 1000);
    }

    // TagLib 1.13 knows no WebM/Matroska; the duration then comes from the demuxer the player
    // decodes with, whatever the name says.
    void containersTagLibDoesNotKnow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codecArgs");
        QTest::newRow("opus in webm")
            << QStringLiteral("tone.webm") << QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus")};
        QTest::newRow("vorbis in matroska")
            << QStringLiteral("tone.mka") << QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
        // ffmpeg picks the container from the output name, so "-f webm" is needed to get WebM data
        // into a file called .mp3.
        QTest::newRow("opus in webm, mislabelled")
            << QStringLiteral("tone.mp3")
            << QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-f"),
                           QStringLiteral("webm")};
    }

    void containersTagLibDoesNotKnow() {
        QFETCH(QString, name);
        QFETCH(QStringList, codecArgs);
        QTemporaryDir tmp;
        // A tone of 2.5 seconds is 2500 ms, so the check below accepts 2450 to 2550.
        const QString file = orvelle::test::makeTone(tmp.path(), name, 2.5, codecArgs);
        QVERIFY(!file.isEmpty());
        const auto duration = MetadataReader::duration(file);
        QVERIFY(duration);
        QVERIFY2(std::abs(duration->count() - 2500) <= 50, qPrintable(QString::number(duration->count())));
    }

    // A container the demuxer opens but with no audio in it is still not a song.
    void containerWithoutAudioFails() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("picture.webm"));
        QProcess ffmpeg;
        // One second of plain blue 32x32 video, encoded as VP8 with no audio stream. The container
        // therefore has a length of its own, which must not be taken for a song's.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=blue:s=32x32:d=1"), QStringLiteral("-c:v"),
                      QStringLiteral("libvpx"), file});
        // Waiting also returns false when ffmpeg could not be started, so a machine without it
        // fails here and not at the reader.
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
        QVERIFY_THROWS_EXCEPTION(MetadataException, (void)MetadataReader::duration(file));
    }
};

QTEST_GUILESS_MAIN(TestMetadataReader)
#include "test_metadata_reader.moc"
