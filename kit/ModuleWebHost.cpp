// Loading the web back end's module on first use.
#include "kit/ModuleWebHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace kit {

namespace {

bool isFile(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return std::string();
    }
    const std::string program(buffer, static_cast<size_t>(length));
    return program.substr(0, program.find_last_of('/') + 1);
}

}  // namespace

std::string ModuleWebHost::defaultModulePath() {
    const std::string beside = programFolder() + kWebKitModuleName;
    if (isFile(beside)) {
        return beside;
    }
#ifdef MOSAIC_MODULE_DIR
    // Test programs live in their own folders; the build puts the module
    // beside the game program.
    const std::string built = std::string(MOSAIC_MODULE_DIR) + "/" + kWebKitModuleName;
    if (isFile(built)) {
        return built;
    }
#endif
    return beside;
}

ModuleWebHost::ModuleWebHost(std::string modulePath, bool standalone)
    : _modulePath(std::move(modulePath)), _standalone(standalone) {}

bool ModuleWebHost::load() {
    if (_tried) {
        return _backend != nullptr;
    }
    _tried = true;
    // RTLD_NOW: a module that does not fit this program fails here, with the
    // missing symbol named, rather than at some later call. The module stays
    // loaded for good (GTK cannot be unloaded).
    void* module = ::dlopen(_modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "ModuleWebHost::load error: %s; web pages cannot be shown\n",
                     why ? why : _modulePath.c_str());
        return false;
    }
    auto create = reinterpret_cast<CreateWebHostFunction>(::dlsym(module, kCreateWebHostEntry));
    if (!create) {
        std::fprintf(stderr, "ModuleWebHost::load error: %s has no %s; web pages cannot be shown\n",
                     _modulePath.c_str(), kCreateWebHostEntry);
        return false;
    }
    create(_standalone, &_backend);
    if (_backend) {
        std::fprintf(stderr, "ModuleWebHost::load: web back end loaded from %s\n", _modulePath.c_str());
    }
    return _backend != nullptr;
}

bool ModuleWebHost::canShowPages() const {
    // Answering needs the back end; loading it changes nothing a caller sees.
    return const_cast<ModuleWebHost*>(this)->load() && _backend->canShowPages();
}

std::unique_ptr<WebPage> ModuleWebHost::createPage() { return load() ? _backend->createPage() : nullptr; }

void ModuleWebHost::presentAlert(const std::string& title, const std::string& button, std::function<void()> done) {
    if (load()) {
        _backend->presentAlert(title, button, std::move(done));
    } else if (done) {
        done();
    }
}

}  // namespace kit
