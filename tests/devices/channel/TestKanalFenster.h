/*
 * Gives channel code a real but small Qt window to build on in tests. TestKanalFenster lays out a
 * button bar above monitor, output and input areas, embeds the widgets the channel code hands it,
 * and makes TestKanalKnopf buttons in the bar. It keeps what the channel code reports in public
 * fields the test reads or presets: status panel texts, progress, actions, stop image, attention
 * requests and opened send windows.
 */
#pragma once

// A small window for channels: three stacked areas, a row of buttons, status panels as strings and the
// last actions, progress and attention calls remembered for the test to read.
#include "devices/channel/KanalFenster.h"

#include <QBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <map>

namespace quarn::test {

class TestKanalKnopf final : public IKanalKnopf {
public:
    // The button is checkable so that SetChecked and Checked mirror it; clicks are passed on to
    // onClick, and the button joins the parent's layout only when the parent has one.
    TestKanalKnopf(QWidget* parent, std::function<void()> onClick) : button_(new QToolButton(parent)) {
        button_->setCheckable(true);
        QObject::connect(button_, &QToolButton::clicked, [onClick = std::move(onClick)] { onClick(); });
        if (parent->layout() != nullptr) {
            parent->layout()->addWidget(button_);
        }
    }
    // The knopf deletes its own button, so a channel dropped while the bar lives takes its button
    // with it.
    ~TestKanalKnopf() override { delete button_; }

    void SetCaption(const QString& caption) override { button_->setText(caption); }
    QString Caption() const override { return button_->text(); }
    void SetHint(const QString& hint) override { hint_ = hint; }
    QString Hint() const override { return hint_; }
    void SetImage(int index) override { image_ = index; }
    int Image() const override { return image_; }
    void SetChecked(bool checked) override { button_->setChecked(checked); }
    bool Checked() const override { return button_->isChecked(); }
    QRect Widget() const override {
        // Gives the button's screen rectangle, or an empty rectangle while the button is not
        // visible.
        return button_->isVisible() ? QRect(button_->mapToGlobal(QPoint()), button_->size()) : QRect();
    }
    QToolButton* Button() const { return button_; }

private:
    QToolButton* button_;
    QString hint_;
    int image_ = 0;
};

class TestKanalFenster final : public IKanalFenster {
public:
    TestKanalFenster() {
        window.resize(680, 520);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        leiste = new QWidget(&window);
        leiste->setLayout(new QHBoxLayout);
        leiste->layout()->setContentsMargins(0, 0, 0, 0);
        // The three areas are made alike, each with a margin-free vertical layout for what
        // Einbetten puts in.
        for (QWidget** area : {&monitor, &ausgabe, &eingabe}) {
            *area = new QWidget(&window);
            (*area)->setLayout(new QVBoxLayout);
            (*area)->layout()->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(leiste);
        // Stretch factors 2, 4 and 1 share the height left under the bar: the monitor gets two
        // sevenths, the output four sevenths and the input one seventh.
        layout->addWidget(monitor, 2);
        layout->addWidget(ausgabe, 4);
        layout->addWidget(eingabe, 1);
    }

    void Einbetten(TKanalPanel panel, QWidget* widget) override {
        // Any panel other than Monitor or Ausgabe goes to the input area.
        QWidget* area = panel == TKanalPanel::Monitor   ? monitor
                        : panel == TKanalPanel::Ausgabe ? ausgabe
                                                        : eingabe;
        widget->setParent(area);
        area->layout()->addWidget(widget);
    }
    // Begin and end only count, so a test sees 0 once every begin was matched by an end.
    void KanalLeisteBeginUpdate() override { ++updates; }
    void KanalLeisteEndUpdate() override { --updates; }
    std::unique_ptr<IKanalKnopf> KanalKnopfErzeugen(int number, std::function<void()> onClick) override {
        auto knopf = std::make_unique<TestKanalKnopf>(leiste, std::move(onClick));
        // The number is padded to two digits: channel 3 gives ChannelButton03, channel 12 gives
        // ChannelButton12.
        knopf->Button()->setObjectName(QString::asprintf("ChannelButton%2.2d", number));
        return knopf;
    }
    void SetStatusPanel(int index, const QString& text) override { panels[index] = text; }
    QString StatusPanel(int index) const override {
        const auto found = panels.find(index);
        // A panel that was never set reads as an empty string.
        return found == panels.end() ? QString() : found->second;
    }
    void SetFortschritt(bool visible, const QString& label, int percent) override {
        progressVisible = visible;
        progressLabel = label;
        progressPercent = percent;
    }
    void SetAktionen(const TKanalAktionen& actions) override { aktionen = actions; }
    void SetStopBild(int image) override { stopBild = image; }
    std::vector<QPixmap> GutterBilder() const override {
        std::vector<QPixmap> images;
        for (const Qt::GlobalColor colour :
             {Qt::transparent, Qt::gray, Qt::gray, Qt::blue, Qt::darkYellow, Qt::green, Qt::red}) {
            QPixmap image(10, 10);
            image.fill(colour);
            images.push_back(image);
        }
        return images;
    }
    bool IsGestartet() const override { return gestartet; }
    bool IsSichtbar() const override { return sichtbar; }
    void Aufmerksamkeit() override { ++aufmerksamkeit; }
    // A plain window stands in for the wizard; it frees itself when closed, as the wizard does.
    QWidget* SendenOeffnen(const std::shared_ptr<IKanal>& kanal, const TSendenVorgabe& vorgabe) override {
        // The QPointer kept in senden turns null once the window is closed and deleted, so a test
        // can tell whether the window is still open.
        auto* assistent = new QWidget;
        assistent->setAttribute(Qt::WA_DeleteOnClose);
        assistent->show();
        senden.push_back({kanal, vorgabe, assistent});
        return assistent;
    }

    QWidget window;
    QWidget* leiste = nullptr;
    QWidget* monitor = nullptr;
    QWidget* ausgabe = nullptr;
    QWidget* eingabe = nullptr;
    int updates = 0;
    std::map<int, QString> panels;
    bool progressVisible = false;
    QString progressLabel;
    int progressPercent = 0;
    TKanalAktionen aktionen;
    int stopBild = 0;
    // Start-up and visibility default to true; a test may set them false before the channel code
    // asks.
    bool gestartet = true;
    bool sichtbar = true;
    int aufmerksamkeit = 0;
    struct Senden {
        std::shared_ptr<IKanal> kanal;
        TSendenVorgabe vorgabe;
        QPointer<QWidget> assistent;
    };
    std::vector<Senden> senden;
};

} // namespace quarn::test
