// The widget class registry. Engine thread only.
#include "ui/ObjectFactory.h"

#include <new>

#include "core/Log.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace mosaic {

namespace {

ObjectFactory* instance = nullptr;

}  // namespace

// Static libraries only link the object files something refers to, and a
// widget's registration is a static object nobody names. The director always
// links this file (its destruction calls destroyInstance), so naming every
// record here brings each widget's file, and its registration, into every
// program. A widget class that registers must be listed here too.
extern const ObjectFactory::TypeRecord* const registeredWidgetTypes[];
const ObjectFactory::TypeRecord* const registeredWidgetTypes[] = {
    &ui::ImageView::typeRecord,
    &ui::Layout::typeRecord,
    &ui::ListView::typeRecord,
    &ui::LoadingBar::typeRecord,
    &ui::PageView::typeRecord,
    &ui::ScrollView::typeRecord,
};

ObjectFactory::TypeRecord::TypeRecord(const std::string& name, Creator creatorPointer)
    : className(name), creator(creatorPointer) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::TypeRecord::TypeRecord(const std::string& name, const CreatorFunction& function)
    : className(name), creatorFunction(function) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::ObjectFactory() { _types.max_load_factor(1.0f); }

ObjectFactory* ObjectFactory::getInstance() {
    if (!instance) instance = new (std::nothrow) ObjectFactory();
    return instance;
}

void ObjectFactory::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void ObjectFactory::registerType(const TypeRecord& record) {
    if (record.className.empty()) return;
    _types.emplace(record.className, record);
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    const auto found = _types.find(className);
    if (found == _types.end()) {
        log("ObjectFactory::createObject error: class \"%s\" is not registered", className.c_str());
        return nullptr;
    }
    const TypeRecord& record = found->second;
    if (record.creator) return record.creator();
    if (record.creatorFunction) return record.creatorFunction();
    return nullptr;
}

}  // namespace mosaic
