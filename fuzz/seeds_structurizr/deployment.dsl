workspace "Big Bank plc" {
    !docs docs
    model {
        customer = person "Personal Banking Customer"
        bank = softwareSystem "Internet Banking System" {
            web = container "Web Application" "Delivers the app" "Java and Spring MVC"
            api = container "API Application" "Provides the API" "Java and Spring MVC"
        }
        customer -> web "Visits"
        web -> ghost "Delivers to"
        deploymentEnvironment "Development" {
            deploymentNode "Developer Laptop" "" "Windows or macOS" {
                deploymentNode "Docker Container - Web Server" "" "Docker" {
                    containerInstance web
                }
            }
        }
        live = deploymentEnvironment "Live" {
            deploymentNode "Big Bank plc" "" "Big Bank plc data center" {
                deploymentNode "bigbank-api***" "" "Ubuntu 16.04 LTS" "" 8 {
                    containerInstance api
                }
                infrastructureNode "DNS router"
            }
        }
    }
    views {
        systemContext bank "SystemContext" {
            include *
        }
        container bank "Containers" {
            include *
        }
        dynamic api "SignIn" "Summarises how the sign in feature works." {
            web -> api "Submits credentials to"
        }
        deployment bank "Development" "DevelopmentDeployment" {
            include *
        }
        deployment bank "Live" "LiveDeployment" {
            include *
        }
        styles {
            element "Person" {
                shape Person
            }
            element "Database" {
                shape Cylinder
            }
            relationship "Relationship" {
                dashed false
            }
        }
        theme default
    }
}
