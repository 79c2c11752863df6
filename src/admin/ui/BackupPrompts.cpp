/*
 * Defines the virtual destructor of the prompts interface out of line.
 */
#include "BackupPrompts.h"

BackupPrompts::~BackupPrompts() = default;
