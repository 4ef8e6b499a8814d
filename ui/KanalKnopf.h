#pragma once

#include "devices/channel/KanalFenster.h"
#include "toolbars/themes/TTKXItems.h"

#include <QPointer>
#include <functional>

namespace quarn {

class TTKCustomToolbar;

// A channel's item on the channel toolbar; its tag is the channel's number.
class TKanalKnopfItem : public TTKXItem {
    Q_OBJECT
public:
    explicit TKanalKnopfItem(int tag) : tag_(tag) {}
    int Tag() const { return tag_; }

private:
    const int tag_;
};

// A channel's button on the main window's channel toolbar. The buttons share one group, so one of them
// is down at a time. Dropping it takes the item off the toolbar.
class TKanalKnopf : public IKanalKnopf {
public:
    // Channels >= 1 go before the toolbar's last item, channel 0 (and the first button) at the end.
    TKanalKnopf(TTKCustomToolbar& toolbar, int number, std::function<void()> onClick);
    ~TKanalKnopf() override;
    TKanalKnopf(const TKanalKnopf&) = delete;
    TKanalKnopf& operator=(const TKanalKnopf&) = delete;

    static constexpr int kGruppe = 9;

    void SetCaption(const QString& caption) override;
    QString Caption() const override;
    void SetHint(const QString& hint) override;
    QString Hint() const override;
    void SetImage(int index) override;
    int Image() const override;
    void SetChecked(bool checked) override;
    bool Checked() const override;
    QRect Widget() const override;

    TKanalKnopfItem* Item() const { return item_; }

private:
    QPointer<TTKCustomToolbar> toolbar_;
    QPointer<TKanalKnopfItem> item_;
};

} // namespace quarn
