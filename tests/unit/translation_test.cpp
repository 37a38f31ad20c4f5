#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/adapter_texts.h"
#include "app/browser_port_texts.h"
#include "app/file_choice_texts.h"
#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "app/translation.h"
#include "app/usb_adapter_texts.h"
#include "engine/firmware_check.h"
#include "engine/status_codes.h"
#include "util/text_pattern.h"
#include "util/utf.h"

namespace {

const Catalogue* german() {
    return catalogueFor("de");
}

const Catalogue* japanese() {
    return catalogueFor("ja");
}

TEST(TextPatternTest, FillsEachPlaceholderWithItsArgumentInThePatternsOrder) {
    EXPECT_EQ(fillIn("{2} after {1}, {1} again", {"a", "b"}), "b after a, a again");
    char text[8];
    EXPECT_EQ(fillInto("{1}/{2}", {"12345", "678"}, text, sizeof text), 7);
    EXPECT_STREQ(text, "12345/6");  // cut short at the capacity, terminated
}

// The texts the windows show, as the model makes them, in German and Japanese:
// whole texts, patterns whose arguments change places, patterns inside patterns,
// texts of several lines and lists.
TEST(TranslationTest, TranslatesTheTextsTheModelMakes) {
    struct Case {
        const Catalogue* catalogue;
        std::string english;
        std::string translated;
    };
    PortOpenFacts notInGroup;
    notInGroup.failure = PortOpenFailure::PermissionDenied;
    notInGroup.permission.cause = PermissionCause::NotInGroup;
    notInGroup.permission.group = "uucp";
    const uint8_t frame[] = {0x55, 0x02};
    AnswerHold slow;
    slow.holdNs = 15'600'000;
    slow.wireNs = 7'800'000;
    slow.costedExchanges = 8;
    slow.costedHoldNs = 8 * 6'400'000;  // long exchanges that the adapter held less
    AdapterLatency notTaken;
    notTaken.flagsKnown = true;
    notTaken.adapter = {AdapterChip::Ftdi, 16};
    SerialPortInfo ftdiPort;
    ftdiPort.description = "ftdi_sio, USB 0403:6001";
    ftdiPort.adapter = {AdapterChip::Ftdi, 16};
    // Neither procedure can upload this image, each for its own reason.
    FileExamination refused;
    refused.header = HeaderCheck::Ok;
    refused.image.kind = kKindFirmware;
    refused.image.outcome = LoadOutcome::Loaded;
    refused.image.records = {Record{kDataRecord, 0, 300, 0}};
    refused.firmware = checkListedProcedures(refused.image);
    refused.reason = refused.firmware.reason;
    LoadedImage unknownStop;
    unknownStop.kind = kKindFirmware;
    unknownStop.outcome = LoadOutcome::Loaded;
    unknownStop.records = {Record{12, 0, 0, 0}};
    // The notice's second line on Windows: the steps in Device Manager.
    const std::string windowsNotice =
        slowLineNotice("COM3", slow, AdapterLatency{}, HostSystem::Windows);
    const std::string windowsSteps = windowsNotice.substr(windowsNotice.find('\n') + 1);
    const Case cases[] = {
        {german(), toUtf8(statusMessage(kStatusUploadFinished)), "Übertragung abgeschlossen."},
        {german(), fileRefusalLine(refused, "bad.bin", FileFacts{}),
         "bad.bin: einfache Übertragung: Datensatz 1 (DataRecord) enthält mehr als 251 Bytes; "
         "Übertragung als Datenstrom: kein Datensatz sendet etwas an das Gerät."},
        {japanese(), checkProcedure(unknownStop, UploadProcedure::Basic).reason,
         "レコード 1（タイプ 12）で、何も送信しないうちに基本アップロードが止まります"},
        {german(), progressText(7, 12), "Übertragung: 7/12"},
        {german(), firmwareText(1, 0x01030007), "Geprüft: Orlan-Firmware, Version: 01.03.00.07"},
        {japanese(), silentDeviceHint(12, frame, 2, 9600),
         "機器から 12 秒間応答がありません。最後に 9600 ボーで送信したフレーム（55 02）に応答が"
         "ありません。ケーブルが両端でつながっているか、機器の画面に何が表示されているかを確認して"
         "ください。「切断」でアップロードを終了します。"},
        {german(), explainPortOpenFailure("/dev/ttyUSB0", notInGroup),
         "Sie dürfen /dev/ttyUSB0 nicht öffnen: Der Port gehört der Gruppe „uucp“, und Sie sind "
         "nicht Mitglied.\nAbhilfe: sudo usermod -aG uucp $USER, danach melden Sie sich ab und "
         "wieder an."},
        {german(), browserPortWentAwayText(),
         "Der serielle Port ist während der Übertragung weggefallen: der im Browser gewählte "
         "Port. Stecken Sie das Kabel wieder ein, verbinden Sie dann und übertragen Sie erneut. "
         "„Verbinden“ fragt erneut nach dem Port."},
        {german(), explainBrowserPortFailure({PortOpenFailure::NotFound, "NetworkError"}),
         "Der gewählte Port ist nicht mehr vorhanden: Schließen Sie das Gerät wieder an, klicken "
         "Sie auf „Verbinden“ und wählen Sie den Port erneut. (Meldung des Browsers: "
         "NetworkError)"},
        {german(), adapterSummary({AdapterChip::Ftdi, 16}), "FTDI-Chip, Latenz-Timer 16 ms"},
        {german(), sharedPortWarning("/dev/ttyUSB0", {{41, "gpsd"}, {42, "minicom"}}),
         "Warnung: Andere Programme haben /dev/ttyUSB0 ohne Sperre geöffnet: gpsd (Prozess 41), "
         "minicom (Prozess 42). Die Übertragung läuft trotzdem, aber zwei Programme, die eine "
         "Leitung lesen, nehmen einander Bytes weg: Schließen Sie sie, falls die Übertragung "
         "fehlschlägt."},
        // The rule and the command stay as they are typed.
        {german(), slowLineNotice("/dev/ttyUSB0", slow, notTaken, HostSystem::Linux),
         "Die Antworten des Geräts kommen etwa 16 ms verspätet an diesem Computer an (Median der "
         "ersten 8 kurzen Austauschvorgänge aus Anfrage und Antwort): Der USB-Adapter hält sie "
         "zurück. Gemessen an den Austauschvorgängen der Übertragung seither kostet das etwa "
         "6,4 s mehr je 1000 Austauschvorgänge (ein kurzer Austausch dauert 3,0-mal so lange, "
         "wie seine Bytes auf der Leitung brauchen).\n"
         "Der Treiber von /dev/ttyUSB0 (Latenz-Timer 16 ms) hat den angeforderten "
         "Low-Latency-Modus nicht übernommen. So senken Sie den Latenz-Timer auf 1 ms: eine "
         "udev-Regel (eine Zeile in /etc/udev/rules.d/99-serial-latency.rules) für künftig "
         "angeschlossene Adapter:\n"
         "  ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
         "ATTR{latency_timer}=\"1\"\n"
         "oder für diesen Adapter, bis er abgezogen wird:\n"
         "  echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"},
        {japanese(), slowLineNotice("", slow, AdapterLatency{}, HostSystem::Browser),
         "機器の応答がこのコンピューターに約 16 ms 遅れて届いています（最初の 8 回の短いやり取りの"
         "中央値）。USB アダプターが応答を保持しています。その後のアップロードのやり取りで測ると、"
         "1000 回ごとに約 6.4 秒余分にかかります（短いやり取りに、回線上でバイトが必要とする"
         "時間の 3.0 倍かかっています）。\n"
         "このページからはアダプターを変更できません。つないでいるシステム側で変更できます。"
         "Linux では、今後つなぐアダプターには udev ルール"
         "（/etc/udev/rules.d/99-serial-latency.rules の 1 行）:\n"
         "  ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
         "ATTR{latency_timer}=\"1\"\n"
         "または、このアダプターを抜くまでの間だけ:\n"
         "  echo 1 | sudo tee /sys/bus/usb-serial/devices/<ttyUSBn>/latency_timer\n"
         "Windows では: 「デバイス マネージャー」、「ポート (COM と LPT)」、アダプターのポート"
         "（COMn）、「プロパティ」、「Port Settings」、「Advanced」、「Latency Timer (msec)」: "
         "1。"},
        // Windows' own names as Windows writes them, the driver's pages in English.
        {german(), windowsSteps,
         "So senken Sie den Latenz-Timer des Adapters für künftige Übertragungen: "
         "„Geräte-Manager“, „Anschlüsse (COM & LPT)“, der Port des Adapters (COM3), "
         "„Eigenschaften“, „Port Settings“, „Advanced“, „Latency Timer (msec)“: 1."},
        // French: a no-break space before the colon and inside the guillemets.
        {catalogueFor("fr"), explainPortOpenFailure("/dev/ttyUSB0", notInGroup),
         "Vous n'avez pas le droit d'ouvrir /dev/ttyUSB0\u00a0: il appartient au groupe "
         "«\u00a0uucp\u00a0», dont vous ne faites pas partie.\nPour corriger\u00a0: sudo usermod "
         "-aG uucp $USER, puis fermez la session et rouvrez-la."},
        {german(), kConnectUsbButton, "Über USB verbinden"},
        {japanese(), explainUsbPortFailure({PortOpenFailure::NotFound, "NotFoundError"}),
         "USB アダプターが見つかりません。つなぎ直して（スマートフォンやタブレットでは OTG "
         "ケーブル経由で）、「USB で接続」を押してもう一度選んでください。（ページの USB "
         "ドライバーのメッセージ: NotFoundError）"},
        // A list's items joined as the language joins them.
        {japanese(), portDescription(ftdiPort),
         "ftdi_sio, USB 0403:6001、FTDI チップ、レイテンシタイマー 16 ms"},
        {japanese(), sharedPortWarning("/dev/ttyUSB0", {{41, "gpsd"}, {42, "minicom"}}),
         "警告: 他のプログラムが /dev/ttyUSB0 をロックなしで開いています: gpsd（プロセス 41）、"
         "minicom（プロセス 42）。アップロードは続けますが、1 本の回線を 2 つのプログラムが読むと"
         "互いのバイトを奪い合います。アップロードが失敗したら閉じてください。"},
        {german(), portDescription(ftdiPort),
         "ftdi_sio, USB 0403:6001; FTDI-Chip, Latenz-Timer 16 ms"},
        // What no catalogue knows stays as it is.
        {german(), "ftdi_sio, USB 0403:6001", "ftdi_sio, USB 0403:6001"},
        {nullptr, "Upload finished.", "Upload finished."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(translate(c.catalogue, c.english), c.translated);
    }
}

// Every status line a window shows has its translation in every catalogue.
TEST(TranslationTest, EveryCatalogueTranslatesEveryStatus) {
    size_t count = 0;
    const Catalogue* const* catalogues = allCatalogues(count);
    ASSERT_EQ(count, 5u);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(catalogues[i]->code);
        for (uint32_t code = 0; code <= kHighestStatus; ++code) {
            const std::string english = toUtf8(statusMessage(code));
            EXPECT_NE(translate(catalogues[i], english), english) << english;
        }
    }
}

TEST(TranslationTest, ChoosesTheFirstPreferredLanguageThereIsOrEnglish) {
    struct Case {
        std::vector<std::string> tags;
        const char* chosen;  // null: English
    };
    const Case cases[] = {
        {{"de_DE.UTF-8"}, "de"},
        {{"ja-JP"}, "ja"},
        {{"pt-BR", "fr-CA", "de"}, "fr"},
        {{"en-GB", "de"}, nullptr},
        {{"pt", "ru"}, nullptr},
        {{"C"}, nullptr},
        {{"IT"}, "it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags.front());
        const Catalogue* chosen = catalogueForPreferences(c.tags);
        if (c.chosen == nullptr) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_STREQ(chosen->code, c.chosen);
        }
    }
}

}  // namespace
