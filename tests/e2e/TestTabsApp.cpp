// The app with one more module: two tabs, "first" and "second", each showing a line of text.
// The end-to-end tests run it where they need module tabs in the running app.
#include "app/AppMain.h"

#include "activity/ActivityCenter.h"
#include "TestViewModel.h"

#include <QPointer>

namespace {

class TestTabsModule final : public tavik::ActivityModule {
public:
    void start(tavik::ActivityCenter& center) override
    {
        center_ = &center;
        for (const char* id : {"first", "second"}) {
            tavik::NotchTab tab;
            tab.id = QString::fromLatin1(id);
            tab.title = tab.id;
            tab.symbol = QStringLiteral("bell.fill");
            tab.content = tavik::ViewBuilder{QStringLiteral("Tavik.TestViews"), QStringLiteral("TestDetail"), &page_};
            center.addTab(tab, {});
        }
    }
    void stop() override
    {
        if (center_) {
            center_->removeTab(QStringLiteral("first"));
            center_->removeTab(QStringLiteral("second"));
        }
    }

private:
    QPointer<tavik::ActivityCenter> center_;
    tavik::test::TestViewModel page_{{}, {}, QStringLiteral("A test tab")};
};

} // namespace

int main(int argc, char* argv[])
{
    return tavik::runApp(argc, argv, [] {
        std::vector<std::unique_ptr<tavik::ActivityModule>> modules;
        modules.push_back(std::make_unique<TestTabsModule>());
        return modules;
    });
}
