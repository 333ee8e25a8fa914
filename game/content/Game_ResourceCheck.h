#pragma once
// The check the program makes before it builds anything: the Resources folder
// beside the executable must hold every file the levels read (the pictures
// of their sprites and particle systems, their fonts and sounds, and the
// static-collision file of every layer). Without it the game would run with
// grey placeholder pictures, silence and no floors.

#include "Game_ContentTable.h"

#include <string>
#include <vector>

// The files the levels of `tables` read, relative to the Resources folder,
// with '/' separators, each once, in a fixed order: every layer's collision
// file ("Layers Collisions/level<L>_layer<Y>.txt"), then the pictures, fonts,
// sounds and particle pictures of the rows.
std::vector<std::string> GameResourceFiles(const GameContent::ContentTableSet& tables);

// Empty when `resources` (a folder path) holds the Fonts folder and every
// file of GameResourceFiles(tables); otherwise the message for the player: the
// folder looked in, what is missing, and how to produce it.
std::string DescribeMissingGameResources(const std::string& resources, const GameContent::ContentTableSet& tables);
