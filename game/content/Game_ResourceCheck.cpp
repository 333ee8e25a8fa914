/*
 * Lists the files the content tables read, relative to a resources folder, and checks a folder for
 * them, turning whatever is absent into a message for the player. GameResourceFiles walks the
 * layers twice, first for collision files and then for the rows' assets, dropping repeats through
 * a set. DescribeMissingGameResources tests each listed file and names at most five of those
 * missing.
 */
#include "Game_ResourceCheck.h"

#include <filesystem>
#include <set>
#include <system_error>

std::vector<std::string> GameResourceFiles(const GameContent::ContentTableSet& tables) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    // The path is taken by value so it can be moved into files once the set accepts it. A path
    // already seen is dropped, so its first occurrence fixes its place: two text rows with the
    // same font add that font's two files once.
    auto add = [&](std::string file) {
        if (seen.insert(file).second) files.push_back(std::move(file));
    };
    // Collision files come first, in layer order, before any row's assets.
    for (std::uint32_t i = 0; i < tables.layerCount; ++i) {
        const GameContent::ContentLayer& layer = tables.layers[i];
        add("Layers Collisions/level" + std::to_string(layer.level) + "_layer" + std::to_string(layer.layer) + ".txt");
    }
    for (std::uint32_t i = 0; i < tables.layerCount; ++i) {
        const GameContent::ContentLayer& layer = tables.layers[i];
        for (std::uint32_t r = 0; r < layer.rowCount; ++r) {
            const GameContent::ContentRow& row = layer.rows[r];
            switch (row.kind) {
            case GameContent::RowKind::kSprite:
                for (std::uint32_t s = 0; s < row.sprite.stripCount; ++s)
                    add(std::string("Animations/") + row.sprite.strips[s].name + ".png");
                break;
            case GameContent::RowKind::kText:
                // A font needs both files, inside a folder named after the font.
                add(std::string("Fonts/") + row.text.font + "/" + row.text.font + ".fbf");
                add(std::string("Fonts/") + row.text.font + "/" + row.text.font + ".png");
                break;
            case GameContent::RowKind::kSound: add(std::string("Sounds/") + row.sound.file); break;
            case GameContent::RowKind::kParticles: add(std::string("ParticleSystems/") + row.particles.texture); break;
            }
        }
    }
    return files;
}

std::string DescribeMissingGameResources(const std::string& resources, const GameContent::ContentTableSet& tables) {
    namespace fs = std::filesystem;
    // Every query gets this error code, so a failing check yields false instead of throwing.
    std::error_code error;
    const fs::path root(resources);
    std::vector<std::string> missing;
    // When the root itself is absent, only that one entry is reported and no file is tested.
    if (!fs::is_directory(root, error)) {
        missing.push_back("the folder itself");
    } else {
        // The Fonts folder is tested on its own, so its absence is named first, ahead of the font
        // files it would hold.
        if (!fs::is_directory(root / "Fonts", error)) missing.push_back("Fonts/");
        for (const std::string& file : GameResourceFiles(tables))
            if (!fs::is_regular_file(root / file, error)) missing.push_back(file);
    }
    // An empty string means nothing is missing.
    if (missing.empty()) return {};

    // With eight files missing, the first five are listed and the line ends "and 3 more".
    constexpr std::size_t kNamed = 5;
    std::string text = "The game's resources are missing or incomplete.\nFolder looked in: " + resources + "\nMissing: ";
    for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i) text += (i ? ", " : "") + missing[i];
    if (missing.size() > kNamed) text += " and " + std::to_string(missing.size() - kNamed) + " more";
    text +=
        "\nTo produce it, run `bash scripts/play.sh` in the source folder, or build the `game_resources` and "
        "`game_layer_collisions` targets (the `cogsley` target builds both), and start the game from the build "
        "folder that holds them.";
    return text;
}
