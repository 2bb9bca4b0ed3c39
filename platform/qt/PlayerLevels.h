// Where a Linux program's levels are: the Levels folder beside its own, or the player's when a system install
// keeps that one out of the player's reach.
#pragma once

#include <string>

// The player's data folder by the XDG rule: XDG_DATA_HOME when it is an absolute path, else ~/.local/share; the home
// folder from HOME, or from the user database when HOME is not an absolute path. Without a trailing '/'.
std::string PlayerDataHome();

// The folder the programs list levels in and save them to, ending in '/'. ProgramLevels (ending in '/') is the Levels
// folder found beside the program's own; it is the answer wherever the user may write into it (or it is not there, so
// the chooser reports it missing as before). Otherwise the answer is DataHome/coilrun/Levels/, made when missing, and
// every shipped level it does not hold yet is copied into it; a file of that name the player has, whatever it holds,
// is never replaced. A failure to make the folder or to copy raises the level file's I/O error.
std::string PlayerLevelsFolder(const std::string& ProgramLevels, const std::string& DataHome);
