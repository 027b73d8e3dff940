// Mounts a FUSE file system over a proc directory and adds a kelto folder to it. Paths in that
// folder become calls on the module's proc entries through Board.Call; other paths are passed on
// to the directory underneath. Start opens that directory before mounting, because afterwards its
// name leads to the mount, and Below stays the way to reach it. Callbacks find the Proc_Fuse_t
// through Self, and each open keeps a Handle_t in fh until its release. The version macro must
// stand before fuse.h, which picks its interface by it.
#define FUSE_USE_VERSION 314
#include "board/sim/proc_fuse.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names tried for a listing of the folder; those the board does not have are left out. Lookups
// and opens ask the board directly and do not consult this list.
const char *const kEntries[] = {"ethgen", "tse", "dma", "log", "bits", "f", "dbl", "hwresp", "rst_cnt"};
constexpr const char *kDir = "/kelto";

// After a successful open exactly one of the two is set, and read, write and release choose their
// path by it.
struct Handle_t {
	hk_file *File = nullptr;	// a kelto entry
	int Fd = -1;			// a file below
};

Proc_Fuse_t &Self()
{
	// Valid only inside a FUSE callback, since the context belongs to the request being handled.
	return *static_cast<Proc_Fuse_t *>(fuse_get_context()->private_data);
}

// "kelto/<name>" for an entry path, else empty.
std::string Entry_Of(const char *path)
{
	const size_t n = std::strlen(kDir);
	// "/kelto/log" gives "kelto/log"; "/kelto", "/keltox/log" and "/kelto/a/b" give an empty
	// string and are handled as something else.
	if (std::strncmp(path, kDir, n) != 0 || path[n] != '/' || std::strchr(path + n + 1, '/'))
		return {};
	return std::string("kelto/") + (path + n + 1);
}

bool Entry_Exists(const std::string &entry)
{
	int exists = 0;
	Proc_Fuse_t &self = Self();
	self.Board.Call([&] { exists = hk_proc_exists(self.Board.Board(), entry.c_str()); });
	return exists;
}

// The name below the mount: relative, with "self" naming the caller, not this server.
std::string Below_Name(const char *path)
{
	// The leading slash has to go, because openat ignores its directory for an absolute path; the
	// root becomes ".". For a caller with pid 42, "/self/fd" becomes "42/fd" and "/thread-self/fd"
	// becomes "42/task/42/fd".
	std::string rel = path[1] ? path + 1 : ".";
	const std::string pid = std::to_string(fuse_get_context()->pid);
	for (const char *self : {"self", "thread-self"}) {
		const size_t n = std::strlen(self);
		if (rel.compare(0, n, self) == 0 && (rel.size() == n || rel[n] == '/'))
			return (self[0] == 's' ? pid : pid + "/task/" + pid) + rel.substr(n);
	}
	return rel;
}

int Op_Getattr(const char *path, struct stat *st, fuse_file_info *)
{
	std::memset(st, 0, sizeof(*st));
	if (std::strcmp(path, kDir) == 0) {
		st->st_mode = S_IFDIR | 0555;
		st->st_nlink = 2;
		return 0;
	}
	const std::string entry = Entry_Of(path);
	if (!entry.empty()) {
		if (!Entry_Exists(entry))
			return -ENOENT;
		st->st_mode = S_IFREG | 0644;
		st->st_nlink = 1;
		return 0;
	}
	// Answered here because Below_Name would replace the link by the caller's directory, and it
	// would be reported as a directory.
	if (std::strcmp(path, "/self") == 0 || std::strcmp(path, "/thread-self") == 0) {
		st->st_mode = S_IFLNK | 0777;
		st->st_nlink = 1;
		return 0;
	}
	return fstatat(Self().Below, Below_Name(path).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

// The fields of a process's status that decide who may look into it; no Tgid when it has ended.
struct Process_Rights_t {
	long Tgid = 0;
	long Uid[4] = {-1, -1, -1, -1}, Gid[4] = {-1, -1, -1, -1}; // real, effective, saved, file system
	uint64_t Permitted = 0, Effective = 0;
};

// A status that cannot be opened leaves Tgid at 0, which the caller takes as no process.
Process_Rights_t Rights_Of(const std::string &pid)
{
	Process_Rights_t rights;
	const int fd = openat(Self().Below, (pid + "/status").c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return rights;
	std::string text;
	char chunk[4096];
	for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) > 0;)
		text.append(chunk, static_cast<size_t>(n));
	close(fd);
	auto field = [&](const char *name) {
		// The newline in front ties the name to the start of a line. For "Uid" the match "\nUid:"
		// is 5 characters, the name's 3 plus 2. A missing field reads as an empty text, so numbers
		// become 0 and the ids stay -1.
		const size_t at = text.find(std::string("\n") + name + ":");
		return at == std::string::npos ? "" : text.c_str() + at + std::strlen(name) + 2;
	};
	rights.Tgid = std::atol(field("Tgid"));
	for (auto [name, ids] : {std::pair{"Uid", rights.Uid}, std::pair{"Gid", rights.Gid}})
		std::sscanf(field(name), "%ld %ld %ld %ld", &ids[0], &ids[1], &ids[2], &ids[3]);
	rights.Permitted = std::strtoull(field("CapPrm"), nullptr, 16);
	rights.Effective = std::strtoull(field("CapEff"), nullptr, 16);
	return rights;
}

// The links of a process (its program, folders, open files, namespaces) the kernel shows only
// to a caller that may look into it: the process itself, a caller with CAP_SYS_PTRACE, or one
// whose file system user and group are the process's every user and group and whose
// capabilities cover the process's. This server may look into every process, so it answers
// for its caller as the kernel would.
bool Caller_May_Look_Into(const std::string &pid)
{
	constexpr uint64_t sys_ptrace = uint64_t{1} << 19;
	const Process_Rights_t caller = Rights_Of(std::to_string(fuse_get_context()->pid));
	const Process_Rights_t target = Rights_Of(pid);
	if (caller.Tgid == 0 || target.Tgid == 0)
		return false;
	if (caller.Tgid == target.Tgid || (caller.Effective & sys_ptrace) != 0)
		return true;
	// The real, effective and saved ids of the target are each compared with the caller's file
	// system id. A target with user ids 1000, 0, 0 is thus refused to a caller with 1000.
	for (int i = 0; i < 3; ++i)
		if (target.Uid[i] != caller.Uid[3] || target.Gid[i] != caller.Gid[3])
			return false;
	// One capability that the target has and the caller lacks is enough to refuse: permitted sets
	// 0x3 and 0x1 leave 0x2.
	return (target.Permitted & ~caller.Permitted) == 0;
}

int Op_Readlink(const char *path, char *buffer, size_t size)
{
	std::string target;
	const std::string pid = std::to_string(fuse_get_context()->pid);
	if (std::strcmp(path, "/self") == 0) {
		target = pid;
	} else if (std::strcmp(path, "/thread-self") == 0) {
		target = pid + "/task/" + pid;
	} else {
		const std::string below = Below_Name(path);
		const size_t slash = below.find('/');
		// True when everything before the first slash is digits, as in "1234/exe", where both
		// positions are 4. "/self/exe" is covered too, since Below_Name has already put the pid
		// in.
		if (slash != std::string::npos && slash > 0 &&
		    below.find_first_not_of("0123456789") == slash && !Caller_May_Look_Into(below.substr(0, slash)))
			return -EACCES;
		// readlinkat writes no terminator, so one byte is kept for it; a longer target is cut off.
		const ssize_t n = readlinkat(Self().Below, below.c_str(), buffer, size - 1);
		if (n < 0)
			return -errno;
		buffer[n] = '\0';
		return 0;
	}
	std::snprintf(buffer, size, "%s", target.c_str());
	return 0;
}

int Op_Readdir(const char *path, void *out, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
	if (std::strcmp(path, kDir) == 0) {
		// Offset 0 in each fill tells libfuse that the whole listing is delivered in one call.
		fill(out, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
		fill(out, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
		for (const char *name : kEntries)
			if (Entry_Exists(std::string("kelto/") + name))
				fill(out, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
		return 0;
	}
	const int fd = openat(Self().Below, Below_Name(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return -errno;
	// From here closedir also closes fd; it is closed by hand only when fdopendir fails.
	DIR *dir = fdopendir(fd);
	if (!dir) {
		close(fd);
		return -ENOMEM;
	}
	while (dirent *d = readdir(dir))
		fill(out, d->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
	closedir(dir);
	if (std::strcmp(path, "/") == 0)
		fill(out, "kelto", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
	return 0;
}

int Op_Open(const char *path, fuse_file_info *fi)
{
	auto *handle = new Handle_t;
	const std::string entry = Entry_Of(path);
	if (!entry.empty()) {
		Proc_Fuse_t &self = Self();
		int rc = -ENOENT;
		self.Board.Call([&] { handle->File = hk_proc_open(self.Board.Board(), entry.c_str(), &rc); });
		if (!handle->File) {
			delete handle;
			return rc < 0 ? rc : -ENOENT;
		}
		// Each read is one call of the entry's read, as on the board.
		fi->nonseekable = 1;
	} else {
		// The creation flags are removed: nothing is created below, and openat would need a mode
		// with O_CREAT.
		handle->Fd = openat(Self().Below, Below_Name(path).c_str(),
				    (fi->flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
		if (handle->Fd < 0) {
			// Saved first, because delete may change errno.
			const int error = errno;
			delete handle;
			return -error;
		}
	}
	// Op_Getattr reports size 0 for the kelto entries, so cached reads would end at once; direct
	// reads reach Op_Read whatever the size.
	fi->direct_io = 1;
	fi->fh = reinterpret_cast<uint64_t>(handle);
	return 0;
}

int Op_Read(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
	auto *handle = reinterpret_cast<Handle_t *>(fi->fh);
	if (handle->File) {
		long n = 0;
		Proc_Fuse_t &self = Self();
		// The offset is not passed on, which fits a handle opened as nonseekable. A negative
		// result goes back to FUSE as the error code.
		self.Board.Call([&] { n = hk_file_read(handle->File, buffer, size); });
		return static_cast<int>(n);
	}
	const ssize_t n = pread(handle->Fd, buffer, size, offset);
	return n < 0 ? -errno : static_cast<int>(n);
}

int Op_Write(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
	auto *handle = reinterpret_cast<Handle_t *>(fi->fh);
	if (handle->File) {
		long n = 0;
		Proc_Fuse_t &self = Self();
		self.Board.Call([&] { n = hk_file_write(handle->File, buffer, size); });
		return static_cast<int>(n);
	}
	const ssize_t n = pwrite(handle->Fd, buffer, size, offset);
	return n < 0 ? -errno : static_cast<int>(n);
}

int Op_Truncate(const char *path, off_t, fuse_file_info *)
{
	// "echo x > file" truncates first; proc files have nothing to truncate.
	return Entry_Of(path).empty() ? -EACCES : 0;
}

int Op_Release(const char *, fuse_file_info *fi)
{
	auto *handle = reinterpret_cast<Handle_t *>(fi->fh);
	if (handle->File) {
		Proc_Fuse_t &self = Self();
		self.Board.Call([&] { hk_file_release(handle->File); });
	}
	if (handle->Fd >= 0)
		close(handle->Fd);
	delete handle;
	return 0;
}

void *Op_Init(fuse_conn_info *, fuse_config *config)
{
	// Everything below changes all the time: nothing is cached.
	config->entry_timeout = 0;
	config->attr_timeout = 0;
	config->negative_timeout = 0;
	config->direct_io = 1;
	config->kernel_cache = 0;
	// libfuse takes this return value as the new private data, so it has to be the same pointer or
	// Self breaks.
	return fuse_get_context()->private_data;
}

} // namespace

bool Proc_Fuse_t::Start(const std::string &mount_point)
{
	Below = open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (Below < 0)
		return false;
	static fuse_operations ops = [] {
		fuse_operations o{};
		o.getattr = Op_Getattr;
		o.readlink = Op_Readlink;
		o.readdir = Op_Readdir;
		o.open = Op_Open;
		o.read = Op_Read;
		o.write = Op_Write;
		o.truncate = Op_Truncate;
		o.release = Op_Release;
		o.init = Op_Init;
		return o;
	}();
	// allow_other admits processes of users other than the one that mounted.
	const char *argv[] = {"kelto_board", "-o", "allow_other,fsname=kelto_proc,subtype=kelto"};
	fuse_args args = FUSE_ARGS_INIT(3, const_cast<char **>(argv));
	Fuse = fuse_new(&args, &ops, sizeof(ops), this);
	fuse_opt_free_args(&args);
	if (!Fuse || fuse_mount(Fuse, mount_point.c_str()) != 0) {
		if (Fuse)
			fuse_destroy(Fuse);
		Fuse = nullptr;
		close(Below);
		Below = -1;
		return false;
	}
	// Up to 8 workers run the callbacks at the same time, so a callback must not keep state in
	// unguarded shared variables.
	Thread = std::thread([this] {
		fuse_loop_config *config = fuse_loop_cfg_create();
		fuse_loop_cfg_set_clone_fd(config, 0);
		fuse_loop_cfg_set_max_threads(config, 8);
		fuse_loop_mt(Fuse, config);
		fuse_loop_cfg_destroy(config);
	});
	return true;
}

void Proc_Fuse_t::Stop()
{
	if (!Fuse)
		return;
	// fuse_exit just marks the session as ended; the unmount wakes workers that wait for requests,
	// so it has to come before the join. Below is closed last because callbacks use it until the
	// loop has ended.
	fuse_exit(Fuse);
	fuse_unmount(Fuse);
	Thread.join();
	fuse_destroy(Fuse);
	Fuse = nullptr;
	close(Below);
	Below = -1;
}
