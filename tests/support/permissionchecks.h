#pragma once
// Makes file permissions apply to the calling thread even when the tests run
// as root: root reads and lists anything because of two capabilities
// (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), not because of its user id.
// While a PermissionChecks lives, those two are out of the calling thread's
// effective set; threads it starts meanwhile (a run's worker) inherit that.
// The permitted set keeps them, so the destructor takes them back. For any
// other user the object does nothing: permissions apply already.
class PermissionChecks {
public:
    PermissionChecks();
    ~PermissionChecks();
    PermissionChecks(const PermissionChecks &) = delete;
    PermissionChecks &operator=(const PermissionChecks &) = delete;

    // Whether a file without read permission now refuses to be read here.
    bool Active() const { return m_active; }

private:
    bool m_dropped = false;
    bool m_active = false;
};
