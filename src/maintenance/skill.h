#pragma once

// Installing, updating and removing the Codex skill file that ships with the program, and the Skill
// page's decisions. The page's button handlers are operations of the main window over its Session;
// everything they show or ask goes through the session's Host.

#include <filesystem>
#include <string>

#include "environment/env.h"
#include "files/backup.h"
#include "util/tone.h"

namespace tollvane {

class Session;

// Where backups of the installed skill file go: never into the skill's own folder, so that removing
// the skill can leave that folder empty and delete it.
std::filesystem::path skill_backup_dir(const std::filesystem::path& codex_home);

// Writes the shipped skill file into the Codex home (after a backup of the installed one) and gives
// its path. Throws on a file-system error; when the shipped file cannot be read, the backup has been
// made and the installed file is unchanged.
std::filesystem::path install_skill(const std::filesystem::path& codex_home, const LogCallback& log,
                                    const Env& env = Env::system());

// Backs up and deletes the installed file, moves backups left in the skill folder by former versions
// to the skill backup folder, and deletes the skill folder unless it holds other files. False when the
// skill folder does not exist. Throws on a file-system error.
bool uninstall_skill(const std::filesystem::path& codex_home, const LogCallback& log);

// What the Skill page's status area shows.
struct SkillStatusView {
    std::string status;    // SKILL_MISSING, SKILL_SAME or SKILL_DIFFERENT
    std::string value;     // the mark, two blanks and the description
    Tone tone = Tone::ok;  // of the value
    std::string location;  // the installed file relative to the Codex home; empty when missing
};
SkillStatusView skill_status_view(const std::filesystem::path& codex_home, const Env& env = Env::system());

// The two buttons of the Skill page.
void install_skill_clicked(Session& session, const Env& env = Env::system());
void uninstall_skill_clicked(Session& session, const Env& env = Env::system());

}  // namespace tollvane
