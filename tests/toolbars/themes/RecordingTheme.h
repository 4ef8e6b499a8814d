#pragma once

#include "PlainTheme.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QCoreApplication>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarn::test {

// What the fakes below saw, in order: "make Default", "setup Default", "free Default", "1257 bar1", ...
inline std::vector<std::string>& ThemeLog() {
    static std::vector<std::string> log;
    return log;
}

// A theme that writes its life into the log under the name it was made for.
template <const char* Label> class TRecordingTheme : public TTKXPlainTheme {
public:
    TRecordingTheme() { ThemeLog().push_back(std::string("make ") + Label); }
    ~TRecordingTheme() override { ThemeLog().push_back(std::string("free ") + Label); }
    void Setup() override { ThemeLog().push_back(std::string("setup ") + Label); }
};

// A theme whose Setup fails.
class TFailingTheme : public TTKXPlainTheme {
public:
    TFailingTheme() { ThemeLog().push_back("make Broken"); }
    ~TFailingTheme() override { ThemeLog().push_back("free Broken"); }
    void Setup() override { throw std::runtime_error("no glyphs"); }
};

inline constexpr char kDefaultLabel[] = "Default";
inline constexpr char kOfficeLabel[] = "OfficeXP";
inline constexpr char kStripesLabel[] = "Stripes";

// A toolbar or component that logs the theme notices it gets.
class TNoticeRecorder : public QWidget {
public:
    explicit TNoticeRecorder(std::string name) : name_(std::move(name)) {}

protected:
    bool event(QEvent* event) override {
        for (const int message :
             {TKX_THEMECHANGING, TKX_THEMECHANGED, TKX_THEMESWITCHED, TKX_COLORSCHANGED}) {
            if (event->type() == ThemeEventType(message)) {
                ThemeLog().push_back(std::to_string(message) + " " + name_);
                return true;
            }
        }
        return QWidget::event(event);
    }

private:
    std::string name_;
};

} // namespace quarn::test
