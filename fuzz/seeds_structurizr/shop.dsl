workspace "Shop" {
    !identifiers hierarchical
    model {
        customer = person "Customer" "Buys" "External"
        enterprise "Old" {
            legacy = softwareSystem "Legacy"
        }
        group "Retail" {
            shop = softwareSystem "Shop" {
                tags "Internal"
                api = container "API" "" "Go" {
                    c = component "C"
                    -> db "reads from" "SQL"
                }
                db = container "DB" "" "PostgreSQL"
                spa = container "SPA" "" "single-page"
            }
        }
        !script groovy {
            workspace.getModel() }
        }
        customer -> shop.api "uses"
        x = shop -> ghost
    }
    views {
        systemLandscape "land" {
            include *
        }
        systemContext shop
        container shop "c" "The shop" {
            include * customer
            title "Containers"
        }
        component api {
            include *
        }
        styles {
            element "Person" {
                shape Person
            }
        }
    }
}
