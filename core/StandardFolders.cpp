#include "core/StandardFolders.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace korvane::StandardFolders {
namespace {

// Each row with the documentation that puts programs there.
constexpr std::array kFolders{
    Folder{"~/.local/bin", "per-user programs: XDG Base Directory Specification, systemd file-hierarchy(7); pipx"},
    Folder{"~/.local/lib", "per-user libraries: file-hierarchy(7); Python's user site-packages (pip --user)"},
    Folder{"~/.local/share", "$XDG_DATA_HOME: JetBrains Toolbox, Steam, Telegram Desktop's updater, Flatpak user installs"},
    Folder{"~/.local/state", "$XDG_STATE_HOME (XDG Base Directory Specification)"},
    Folder{"~/.config", "$XDG_CONFIG_HOME (XDG Base Directory Specification)"},
    Folder{"~/.cargo/bin", "cargo install and rustup's proxies (The Cargo Book, The rustup book)"},
    Folder{"~/.rustup", "rustup's toolchains (The rustup book)"},
    Folder{"~/.pyenv", "pyenv's versions and shims (PYENV_ROOT's default)"},
    Folder{"~/.virtualenvs", "virtualenvwrapper's environments (WORKON_HOME's default)"},
    Folder{"~/.nvm", "nvm's Node versions (NVM_DIR's default)"},
    Folder{"~/.volta", "Volta's tools (VOLTA_HOME's default)"},
    Folder{"~/.bun", "Bun's installer, ~/.bun/bin"},
    Folder{"~/.deno", "Deno's installer, ~/.deno/bin"},
    Folder{"~/.npm", "npm's cache, from which npx runs packages (~/.npm/_npx)"},
    Folder{"~/.yarn", "Yarn's global packages"},
    Folder{"~/.asdf", "asdf's tools (ASDF_DATA_DIR's default)"},
    Folder{"~/.rbenv", "rbenv's Ruby versions and shims"},
    Folder{"~/.gem", "RubyGems' user installs (gem install --user-install)"},
    Folder{"~/.sdkman", "SDKMAN!'s candidates (SDKMAN_DIR's default)"},
    Folder{"~/.nix-profile", "Nix's per-user profile"},
    Folder{"~/.dotnet/tools", ".NET global tools (dotnet tool install --global)"},
    Folder{"~/.ghcup", "GHCup's Haskell tools"},
    Folder{"~/.juliaup", "juliaup's Julia versions"},
    Folder{"~/.elan", "elan's Lean toolchains"},
    Folder{"~/.foundry", "Foundry's foundryup, ~/.foundry/bin"},
    Folder{"~/.pixi", "pixi's global tools"},
    Folder{"~/.conda", "conda's per-user environments"},
    Folder{"~/.platformio", "PlatformIO Core and its Python environment (~/.platformio/penv)"},
    Folder{"~/.vscode", "VS Code's extensions"},
    Folder{"~/.vscode-oss", "VSCodium's extensions"},
    Folder{"~/.vscode-server", "VS Code Server (Remote - SSH, WSL)"},
    Folder{"~/.linuxbrew", "Homebrew on Linux installed in the home folder"},
    Folder{"/home/linuxbrew/.linuxbrew", "Homebrew on Linux (its default prefix)"},
};

// The length of the table folder that `path` lies in (its whole path), 0 when it lies in none.
std::size_t standardPrefix(std::string_view path, std::string_view home) {
    std::size_t longest = 0;
    const auto within = [&](std::string_view folder) {
        if (path.substr(0, folder.size()) != folder) return false;
        return path.size() == folder.size() || path[folder.size()] == '/';
    };
    for (const Folder& row : kFolders) {
        if (row.path.starts_with("~/")) {
            const std::string_view rest = row.path.substr(1);  // "/.local/bin"
            if (within(row.path)) longest = std::max(longest, row.path.size());
            if (!home.empty()) {
                const std::string full = std::string(home) + std::string(rest);
                if (within(full)) longest = std::max(longest, full.size());
            }
        } else if (within(row.path)) {
            longest = std::max(longest, row.path.size());
        }
    }
    return longest;
}

}  // namespace

std::span<const Folder> folders() { return kFolders; }

std::optional<std::string_view> hiddenComponent(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    std::size_t start = standardPrefix(path, home);
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view component = path.substr(start, end - start);
        if (component.size() > 1 && component.front() == '.' && component != "..") return component;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return std::nullopt;
}

}  // namespace korvane::StandardFolders
