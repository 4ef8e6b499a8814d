#include "foundation/SpeicherfehlerU.h"

#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SynchronizeU.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <exception>

namespace quarn {

QString SpeicherGrund(int errnoValue) {
    if (errnoValue == ENOSPC || errnoValue == EDQUOT) {
        return QCoreApplication::translate("SpeicherfehlerU", kDatentraegerVoll);
    }
    return QString::fromStdString(SysErrorText(errnoValue));
}

void MeldeSpeicherfehler(const QString& text) {
    try {
        const QByteArray utf8 = text.toUtf8();
        std::fprintf(stderr, "Quarn: %s\n", utf8.constData());
        DebOutObj("Speicherfehler", "Melden", utf8.toStdString());
        if (HeadlessPlatform()) {
            return;
        }
        // A worker must not wait for the operator: the box shows when the GUI loop next turns, and
        // the program goes on meanwhile.
        PostToGuiThread([text] {
            auto* box = new TDlgMessage("Quarn", text, mbOK);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        });
    } catch (const std::exception&) {
        // Telling must never cost the caller its work.
    }
}

void SpeicherfehlerDerEinstellungenMelden(RegistryStore& store) {
    store.SetWriteFailureListener([](const std::filesystem::path& file, int error) {
        MeldeSpeicherfehler(QCoreApplication::translate("SpeicherfehlerU", kEinstellungenNichtGespeichert)
                                .arg(QString::fromStdString(file.string()), SpeicherGrund(error)));
    });
}

} // namespace quarn
