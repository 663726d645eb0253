#pragma once
// The machine key: 16 decimal digits bound to the file system that holds the station
// directory, the key of the stored-password cipher. Never stored; rebuilt at every start.
//
// Identity of the file system of `appDir` (after resolving symbolic links), first that applies:
//  1. "uuid:<UUID>" — the name of the /dev/disk/by-uuid entry whose block device is either the
//     directory's st_dev or the source device of its mount in /proc/self/mountinfo (the latter
//     covers file systems such as btrfs that report an anonymous st_dev);
//  2. "fsid:<16 lower-case hex digits>" — statfs's f_fsid (its two 32-bit words, first word
//     first), when non-zero;
//  3. "machine:<contents of /etc/machine-id>:<mount point>" — the mount point from mountinfo,
//     or the directory itself when it is not listed; "path:<mount point>" without a machine id.
// Digits: the 64-bit FNV-1a hash of the identity's bytes (offset basis 14695981039346656037,
// prime 1099511628211), reduced modulo 10^16 and written as 16 decimal digits with leading zeros.
#include <string>
#include <string_view>

namespace korvan {

std::string BuildMachineKey(const std::string& appDir);

// Step one of BuildMachineKey: the identity text described above.
std::string FileSystemIdentity(const std::string& appDir);

// Step two of BuildMachineKey: the 16 digits of an identity.
std::string MachineKeyFromIdentity(std::string_view identity);

}  // namespace korvan
