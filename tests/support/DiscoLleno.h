#pragma once
// A disk that fills up under the embedded database: while it is full, every write the database
// makes to a file of one folder (the database, its write-ahead log) fails as a full disk fails
// it, with ENOSPC, so that SQLite reports "database or disk is full" through its own paths. This
// is SQLite's own way of testing a full disk: its Unix layer lets a program replace the system
// calls it writes with. No privilege and no file system of its own are needed. Header-only; one
// object at a time.

#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cerrno>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace corvina::test {

class DiscoLleno {
public:
    explicit DiscoLleno(const QString& carpeta)
    {
        carpetaVigilada() = QFileInfo(carpeta).canonicalFilePath().toStdString() + '/';
        rechazos() = 0;
        m_unix = sqlite3_vfs_find("unix");
        if (!m_unix || !m_unix->xSetSystemCall)
            return;
        m_write = m_unix->xGetSystemCall(m_unix, "write");
        m_pwrite = m_unix->xGetSystemCall(m_unix, "pwrite");
        m_pwrite64 = m_unix->xGetSystemCall(m_unix, "pwrite64");
        originales() = {reinterpret_cast<Write>(m_write), reinterpret_cast<PWrite>(m_pwrite),
                        reinterpret_cast<PWrite64>(m_pwrite64)};
        m_unix->xSetSystemCall(m_unix, "write", reinterpret_cast<sqlite3_syscall_ptr>(&escribir));
        m_unix->xSetSystemCall(m_unix, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&escribirEn));
        if (m_pwrite64)
            m_unix->xSetSystemCall(m_unix, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&escribirEn64));
        m_instalado = true;
    }
    ~DiscoLleno()
    {
        lleno() = false;
        if (!m_instalado)
            return;
        m_unix->xSetSystemCall(m_unix, "write", m_write);
        m_unix->xSetSystemCall(m_unix, "pwrite", m_pwrite);
        if (m_pwrite64)
            m_unix->xSetSystemCall(m_unix, "pwrite64", m_pwrite64);
    }
    DiscoLleno(const DiscoLleno&) = delete;
    DiscoLleno& operator=(const DiscoLleno&) = delete;

    bool instalado() const { return m_instalado; }
    // The disk is full (true) or has room again (false).
    void llenar(bool lleno_) { lleno() = lleno_; }
    // Writes refused since the object was made.
    int rechazadas() const { return rechazos(); }

private:
    using Write = ssize_t (*)(int, const void*, size_t);
    using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
    using PWrite64 = ssize_t (*)(int, const void*, size_t, off64_t);
    struct Originales {
        Write write = nullptr;
        PWrite pwrite = nullptr;
        PWrite64 pwrite64 = nullptr;
    };
    static Originales& originales()
    {
        static Originales o;
        return o;
    }
    static std::string& carpetaVigilada()
    {
        static std::string c;
        return c;
    }
    static std::atomic<bool>& lleno()
    {
        static std::atomic<bool> l{false};
        return l;
    }
    static std::atomic<int>& rechazos()
    {
        static std::atomic<int> r{0};
        return r;
    }
    // Whether the write goes to a file of the folder while the disk is full.
    static bool rechazar(int fd)
    {
        if (!lleno())
            return false;
        char ruta[4096];
        const std::string enlace = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(enlace.c_str(), ruta, sizeof ruta - 1);
        if (n <= 0)
            return false;
        if (std::string(ruta, static_cast<std::size_t>(n)).rfind(carpetaVigilada(), 0) != 0)
            return false;
        ++rechazos();
        errno = ENOSPC;
        return true;
    }
    static ssize_t escribir(int fd, const void* datos, size_t n)
    {
        return rechazar(fd) ? -1 : originales().write(fd, datos, n);
    }
    static ssize_t escribirEn(int fd, const void* datos, size_t n, off_t desde)
    {
        return rechazar(fd) ? -1 : originales().pwrite(fd, datos, n, desde);
    }
    static ssize_t escribirEn64(int fd, const void* datos, size_t n, off64_t desde)
    {
        return rechazar(fd) ? -1 : originales().pwrite64(fd, datos, n, desde);
    }

    sqlite3_vfs* m_unix = nullptr;
    sqlite3_syscall_ptr m_write = nullptr;
    sqlite3_syscall_ptr m_pwrite = nullptr;
    sqlite3_syscall_ptr m_pwrite64 = nullptr;
    bool m_instalado = false;
};

} // namespace corvina::test
