workspace extends ../catalog.dsl {
  model {
    shop = softwareSystem "Shop"
    group "Shop" {
      pay = softwareSystem "Payments"
    }
    !element "Shop" {
      description "Reopened by name"
    }
    !ref pay {
      api = container "API"
    }
    !element "SoftwareSystem://Elsewhere" {
      handler = component "Handler"
    }
    !element "Never declared" {
      properties {
        "ruvek.kind" "group"
      }
    }
    shop -> pay "Pays"
  }
  views {
    systemLandscape {
      include *
    }
  }
}
