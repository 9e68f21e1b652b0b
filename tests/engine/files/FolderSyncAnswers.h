#pragma once
// The answers a file system may give to a folder's fsync after a save's rename. The first three
// mean that it does not sync folders at all (certain network, FUSE and cloud-backed mounts): the
// save is written and the log says so once. Any other failure fails the save, with the new file
// already in place.
#include <cerrno>

struct FolderSyncAnswer {
    const char* name;
    int error;
    bool syncsNoFolders;
};

inline constexpr FolderSyncAnswer kFolderSyncAnswers[] = {
    {"EINVAL", EINVAL, true}, {"ENOTSUP", ENOTSUP, true}, {"EOPNOTSUPP", EOPNOTSUPP, true}, {"EIO", EIO, false}};
