// A deliberate data race: under ThreadSanitizer this program must be reported (the test
// expects it to fail), which shows that the sanitizer set-up and its suppressions still
// catch races in the project's own code.
#include <QThread>
#include <memory>

static int g_counter = 0;

int main()
{
    std::unique_ptr<QThread> a(QThread::create([] {
        for (int i = 0; i < 100000; ++i)
            ++g_counter;
    }));
    std::unique_ptr<QThread> b(QThread::create([] {
        for (int i = 0; i < 100000; ++i)
            ++g_counter;
    }));
    a->start();
    b->start();
    a->wait();
    b->wait();
    return g_counter == 0 ? 1 : 0;
}
