#include "start_up.h"
#include "tarvelin_application.h"

int main(int argc, char* argv[]) {
    TTarvelinApplication app(argc, argv);
    return RunStartUp(2000);
}
