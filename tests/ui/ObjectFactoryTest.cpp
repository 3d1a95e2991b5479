// The widget class registry: every widget class registered by its static
// initialiser is in this program (the static library keeps its files) and
// its name creates an instance of that class; the first registration of a
// name wins; destroying the registry is harmless at any time.
#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ObjectFactory.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using namespace mosaic;

namespace {

// Before any test destroys the registry: what static initialisers left.
TEST(ObjectFactory, EveryWidgetNameCreatesItsClass) {
    struct Case {
        const char* name;
        const char* describes;
    };
    const Case cases[] = {{"ImageView", "ImageView"},   {"LoadingBar", "LoadingBar"}, {"Layout", "Layout"},
                          {"ScrollView", "ScrollView"}, {"ListView", "ListView"},     {"PageView", "PageView"}};
    ObjectFactory* factory = ObjectFactory::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(factory->isRegistered(c.name));
        auto* widget = dynamic_cast<ui::Widget*>(factory->createObject(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->describe(), c.describes);
    }
    EXPECT_NE(dynamic_cast<ui::ImageView*>(factory->createObject("ImageView")), nullptr);
    EXPECT_NE(dynamic_cast<ui::LoadingBar*>(factory->createObject("LoadingBar")), nullptr);
    EXPECT_NE(dynamic_cast<ui::ScrollView*>(factory->createObject("ScrollView")), nullptr);
    EXPECT_NE(dynamic_cast<ui::ListView*>(factory->createObject("ListView")), nullptr);
    EXPECT_NE(dynamic_cast<ui::PageView*>(factory->createObject("PageView")), nullptr);
    EXPECT_EQ(factory->createObject("NoSuchWidget"), nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

Ref* makeNothing() { return nullptr; }
Ref* makeLayout() { return ui::Layout::create(); }

TEST(ObjectFactory, FirstRegistrationOfANameWins) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TypeRecord());  // an empty record registers nothing new
    ObjectFactory::TypeRecord first("Probe", &makeLayout);
    ObjectFactory::TypeRecord second("Probe", &makeNothing);
    ASSERT_TRUE(factory->isRegistered("Probe"));
    Ref* made = factory->createObject("Probe");
    EXPECT_NE(dynamic_cast<ui::Layout*>(made), nullptr);

    ObjectFactory::TypeRecord byFunction("ProbeFunction", ObjectFactory::CreatorFunction(&makeLayout));
    EXPECT_NE(dynamic_cast<ui::Layout*>(factory->createObject("ProbeFunction")), nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

TEST(ObjectFactory, DestroyingTwiceOrBeforeUseIsHarmless) {
    ObjectFactory::destroyInstance();
    ObjectFactory::destroyInstance();
    ObjectFactory* fresh = ObjectFactory::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isRegistered("ImageView")) << "registrations happen once, before main";
    ObjectFactory::destroyInstance();
}

}  // namespace
