#pragma once

// One outside service that is set up once at launch.
class IntegrationSubitemInterface {
public:
    virtual ~IntegrationSubitemInterface() = default;
    virtual void start() = 0;
};
