// The entry point of mosaic-webkit.so, the WebKitGTK back end as a module
// that ModuleWebHost loads when the first page opens. The module brings its
// own WebKitGTK code and takes the rest of kit (the run loop) from the
// program that loads it, which exports kit's symbols.
#include "kit/ModuleWebHost.h"
#include "kit/webkit/WebKitGtkHost.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) void mosaicCreateWebHost(bool standalone,
                                                                           std::shared_ptr<kit::WebHost>* host) {
    if (!host) {
        return;
    }
    *host = kit::WebKitGtkHost::create(standalone ? kit::WebKitGtkHost::Placement::Standalone
                                                  : kit::WebKitGtkHost::Placement::OverGameWindow);
}

static_assert(std::is_same<decltype(&mosaicCreateWebHost), kit::CreateWebHostFunction>::value,
              "the entry point has the type ModuleWebHost calls it with");
